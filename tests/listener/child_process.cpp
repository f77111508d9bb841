/*
 * Starts a program with its output captured, reads its lines with a time limit and ends it by
 * signal. pid_ is shared by the methods: it is positive while the child still has to be collected
 * and -1 afterwards. Also waits for a local port to accept connections.
 */
#include "listener/child_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::string& stderrFile) {
  int pipeEnds[2];
  // Close-on-exec keeps both pipe ends out of the new program; the copy that dup2 makes as stdout
  // does not inherit the flag.
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    const int err = open(stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(pipeEnds[1], STDOUT_FILENO);
    if (err >= 0) dup2(err, STDERR_FILENO);
    execvp(args[0], args.data());
    // _exit skips the exit handlers and buffers copied from the parent.
    _exit(127);
  }
  // While the parent held a write end, read would never report the end of output.
  close(pipeEnds[1]);
  stdout_ = pipeEnds[0];
}

ChildProcess::~ChildProcess() {
  // The check matters because kill with -1 addresses every process the user may signal.
  if (pid_ > 0) Stop(SIGTERM);
  close(stdout_);
}

// Bytes after the line break stay in pending_ for the next call. Time running out or the output
// ending gives nullopt.
std::optional<std::string> ChildProcess::ReadLine(int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (pending_.find('\n') == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd waiting{stdout_, POLLIN, 0};
    if (left.count() <= 0 || poll(&waiting, 1, static_cast<int>(left.count())) <= 0) {
      return std::nullopt;
    }
    char buffer[512];
    const ssize_t n = read(stdout_, buffer, sizeof buffer);
    if (n <= 0) return std::nullopt;
    pending_.append(buffer, static_cast<size_t>(n));
  }
  const size_t end = pending_.find('\n');
  std::string line = pending_.substr(0, end);
  pending_.erase(0, end + 1);
  return line;
}

// Polls every 10 ms, so 10 seconds are 1000 tries.
std::optional<int> ChildProcess::Wait(int seconds) {
  for (int i = 0; i < seconds * 100; ++i) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return status;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return std::nullopt;
}

int ChildProcess::Stop(int signal) {
  kill(pid_, signal);
  if (const auto status = Wait(10)) return *status;
  kill(pid_, SIGKILL);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
  return status;
}

bool WaitForListener(int port, int seconds) {
  for (int i = 0; i < seconds * 50; ++i) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    if (connected) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}
