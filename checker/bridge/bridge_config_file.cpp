/*
 * Moves bridge.conf between the disk and memory as one string, turning failures to read or write
 * it into a BridgeConfigError that names the path; only a missing file is an ordinary result.
 */
#include "checker/bridge/bridge_config_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "records/atomic_file.h"

std::optional<std::string> ReadBridgeConfigFile(const std::string& path) {
  if (KindOf(path) == FileKind::kMissing) return std::nullopt;
  // Cleared so that no stale error is told: a failed open that leaves 0 here is reported as "not a
  // regular file".
  errno = 0;
  const int fd = OpenRegularFile(path);
  const auto unreadable = [&path] {
    return BridgeConfigError("cannot read " + path + ": " +
                             (errno != 0 ? std::strerror(errno) : "not a regular file"));
  };
  if (fd < 0) throw unreadable();
  // One byte past the cap tells a file over it, whatever its size says.
  std::string text(kBridgeConfigCap + 1, '\0');
  size_t got = 0;
  while (got < text.size()) {
    const ssize_t read = ::read(fd, text.data() + got, text.size() - got);
    if (read < 0 && errno == EINTR) continue;
    if (read < 0) {
      // Built before close, which may change errno.
      const BridgeConfigError error = unreadable();
      close(fd);
      throw error;
    }
    if (read == 0) break;
    got += static_cast<size_t>(read);
  }
  close(fd);
  if (got > kBridgeConfigCap) throw BridgeConfigError(path + " is over 1 MiB");
  text.resize(got);
  return text;
}

void WriteBridgeConfigFile(const std::string& path, const std::string& text) {
  std::error_code ignored;
  // Its error is dropped because the write below tells whether the file can be written.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
  std::string error;
  if (!WriteFileAtomically(path, text, &error)) {
    throw BridgeConfigError("cannot write " + path + ": " + error);
  }
}
