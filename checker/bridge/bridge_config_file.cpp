#include "checker/bridge/bridge_config_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "records/atomic_file.h"
#include "records/whole_file.h"

std::optional<std::string> ReadBridgeConfigFile(const std::string& path) {
  if (KindOf(path) == FileKind::kMissing) return std::nullopt;
  errno = 0;
  auto text = KindOf(path) == FileKind::kRegular ? ReadWholeFile(path) : std::nullopt;
  if (!text) {
    throw BridgeConfigError("cannot read " + path + ": " +
                            (errno != 0 ? std::strerror(errno) : "not a regular file"));
  }
  return text;
}

void WriteBridgeConfigFile(const std::string& path, const std::string& text) {
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
  std::string error;
  if (!WriteFileAtomically(path, text, &error)) {
    throw BridgeConfigError("cannot write " + path + ": " + error);
  }
}
