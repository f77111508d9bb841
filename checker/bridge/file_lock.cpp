#include "checker/bridge/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>

namespace {

constexpr std::chrono::milliseconds kPoll{10};

}  // namespace

// Polled rather than blocking, so that a stopped holder costs a bounded wait, not the thread.
FileLock::FileLock(const std::string& path, std::chrono::milliseconds wait) {
  // A first start finds no folder yet for the files the lock guards.
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
  fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd_ < 0) {
    problem_ = "cannot open " + path + ": " + std::strerror(errno);
    return;
  }
  const auto until = std::chrono::steady_clock::now() + wait;
  while (!(held_ = flock(fd_, LOCK_EX | LOCK_NB) == 0)) {
    if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= until) {
      problem_ = errno == EWOULDBLOCK ? path + " is held by another bridge"
                                      : "cannot lock " + path + ": " + std::strerror(errno);
      return;
    }
    std::this_thread::sleep_for(kPoll);
  }
}

FileLock::~FileLock() {
  if (fd_ >= 0) close(fd_);
}
