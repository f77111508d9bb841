/*
 * Writes data files by way of a temporary neighbour, builds their paths and sets unreadable ones
 * aside.
 */
#include "app/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace {

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // write may take only part: if 6 of 10 bytes go out, the next round sends the remaining 4.
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

}  // namespace

bool WriteFileAtomically(const std::string& path, std::string_view bytes) {
  const std::string temporary = path + ".tmp";
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  // Flushed before the rename, so the final name does not come to stand for data still unwritten.
  const bool written = WriteAll(fd, bytes) && fsync(fd) == 0;
  // close comes first in the condition, so the descriptor is released even after a failed write.
  if (close(fd) != 0 || !written || std::rename(temporary.c_str(), path.c_str()) != 0) {
    unlink(temporary.c_str());
    return false;
  }
  return true;
}

std::string InCurrentDirectory(const char* name) {
  char* cwd = getcwd(nullptr, 0);
  std::string path = cwd ? cwd : ".";
  free(cwd);
  if (path.empty() || path.back() != '/') path += '/';
  return path + name;
}

void KeepUnreadableFile(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
    std::rename(path.c_str(), (path + ".bad").c_str());
  }
}
