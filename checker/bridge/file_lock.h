#pragma once
// An advisory lock (flock) on a file of its own beside a data file, held while the data file is
// read, changed and written again, so that two bridges never interleave their changes. A killed
// holder lets go at once: the system drops the lock with its process.
#include <chrono>
#include <string>

class FileLock final {
 public:
  // Waits at most `wait` for the lock at `path` (created when missing, with its folder).
  FileLock(const std::string& path, std::chrono::milliseconds wait);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  bool Held() const { return held_; }
  // Why it is not held.
  const std::string& Problem() const { return problem_; }

 private:
  int fd_ = -1;
  bool held_ = false;
  std::string problem_;
};
