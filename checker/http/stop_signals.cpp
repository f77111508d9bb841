/*
 * Turns SIGINT and SIGTERM into a plain return from Wait: the constructor blocks both, and threads
 * started afterwards inherit that mask.
 */
#include "checker/http/stop_signals.h"

#include <cerrno>
#include <ctime>
#include <iostream>

StopSignals::StopSignals() {
  sigemptyset(&signals_);
  sigaddset(&signals_, SIGINT);
  sigaddset(&signals_, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
}

void StopSignals::Wait(int seconds, const std::function<void()>& tick) const {
  const timespec step{seconds, 0};
  while (true) {
    const int signal =
        seconds > 0 ? sigtimedwait(&signals_, nullptr, &step) : sigwaitinfo(&signals_, nullptr);
    if (signal == SIGINT || signal == SIGTERM) return;
    // EAGAIN means the interval ran out; other failures, such as EINTR, wait again without a tick.
    if (signal < 0 && errno == EAGAIN) tick();
  }
}

void AnnounceListening(const std::string& baseUrl) {
  std::cout << "listening on " << baseUrl << std::endl;
}
