#pragma once
// A program started by a test and stopped by it: its stdout comes through a pipe, its stderr
// goes to a file.
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

class ChildProcess final {
 public:
  ChildProcess(const std::vector<std::string>& argv, const std::string& stderrFile);
  ~ChildProcess();  // SIGTERM and wait, if still running
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // The next line of stdout without its line break; none at the end of output or after
  // `seconds`.
  std::optional<std::string> ReadLine(int seconds);
  // Sends `signal` and returns the exit status as waitpid gives it.
  int Stop(int signal);
  // Waits for the end, at most `seconds`; the status as waitpid gives it, or none.
  std::optional<int> Wait(int seconds);

 private:
  pid_t pid_ = -1;
  int stdout_ = -1;
  std::string pending_;
};

// Whether something accepts TCP connections on 127.0.0.1:port, trying for up to `seconds`.
bool WaitForListener(int port, int seconds);
