#pragma once
// Keeps the bridge's requests to the engine at a steady rate, and off the engine entirely for as
// long as it asked (Retry-After). Not locked: its owner serialises the calls.
#include <algorithm>
#include <chrono>

class RequestPacer final {
 public:
  using Clock = std::chrono::steady_clock;

  explicit RequestPacer(double requestsPerSecond);

  // The earliest moment the next request may go.
  Clock::time_point NextSlot(Clock::time_point now) const { return std::max(now, next_); }
  // A request goes now, at a slot that has come.
  void Take(Clock::time_point now) { next_ = NextSlot(now) + spacing_; }
  // No request before `delay` from now.
  void HoldOff(Clock::time_point now, Clock::duration delay) {
    next_ = std::max(next_, now + delay);
  }
  Clock::duration Spacing() const { return spacing_; }

 private:
  Clock::duration spacing_;
  Clock::time_point next_;
};
