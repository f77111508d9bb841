#pragma once
// bridge.conf on the disk: read whole when it is small enough to be a list of forums, and
// replaced whole.
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>

// A list of forums is a few dozen bytes a forum: a bigger file is not one, and is not read.
inline constexpr size_t kBridgeConfigCap = 1 << 20;

// The file could not be read (a missing file is a list of no forums).
class BridgeConfigError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The file's text; none when there is no file. Throws BridgeConfigError when it cannot be read
// or is over the cap.
std::optional<std::string> ReadBridgeConfigFile(const std::string& path);
// Writes the whole file, replacing it at once; throws BridgeConfigError.
void WriteBridgeConfigFile(const std::string& path, const std::string& text);
