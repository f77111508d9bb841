#pragma once
// The data files are read from the current directory, so each input is written there, in a
// folder of the fuzzer's own under $TMPDIR. The fuzzer's corpus paths must be absolute then.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

inline void PutInFuzzFolder(const char* name, const uint8_t* data, size_t size) {
  static const bool entered = [] {
    const char* base = std::getenv("TMPDIR");
    std::string folder = std::string(base && *base ? base : "/tmp") + "/temoscope-fuzz-XXXXXX";
    return mkdtemp(folder.data()) && chdir(folder.c_str()) == 0;
  }();
  if (!entered) std::abort();
  const int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0 || write(fd, data, size) != static_cast<ssize_t>(size)) std::abort();
  close(fd);
}
