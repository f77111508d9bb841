#pragma once
// A server of temoscope-checker runs until SIGINT or SIGTERM. The signals are blocked from the
// moment a StopSignals exists, which must be before any thread starts, so that only its Wait
// ever takes them.
#include <signal.h>

#include <functional>
#include <string>

class StopSignals final {
 public:
  StopSignals();
  // Returns at SIGINT or SIGTERM, calling `tick` every `seconds` (never when 0).
  void Wait(int seconds, const std::function<void()>& tick) const;

 private:
  sigset_t signals_;
};

// Once the server listens: its address, for whoever waits.
void AnnounceListening(const std::string& baseUrl);
