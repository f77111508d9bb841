#pragma once
// Keeps the bridge's requests to the engine at a steady rate, and off the engine entirely for as
// long as it asked (Retry-After).
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

// The pacer's clock, which tests replace.
struct PacerTime {
  std::function<std::chrono::steady_clock::time_point()> now = std::chrono::steady_clock::now;
  std::function<void(std::chrono::steady_clock::time_point)> sleepUntil =
      [](std::chrono::steady_clock::time_point when) { std::this_thread::sleep_until(when); };
};

class RequestPacer final {
 public:
  using Clock = std::chrono::steady_clock;
  using Time = PacerTime;

  RequestPacer(double requestsPerSecond, Time time = {});

  // Takes the next free slot and waits for it. Refuses at once, taking no slot, when that slot
  // is further away than `patience`; the result is then the wait that would have been needed.
  Clock::duration Wait(Clock::duration patience);
  // No request before `delay` from now.
  void HoldOff(Clock::duration delay);

 private:
  Clock::duration spacing_;
  Time time_;
  std::mutex lock_;
  Clock::time_point next_;
};
