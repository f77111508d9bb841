/*
 * Hands out time slots at least one spacing apart, shared by its callers under a lock.
 */
#include "checker/request_pacer.h"

#include <algorithm>

RequestPacer::RequestPacer(double requestsPerSecond, Time time)
    : spacing_(std::chrono::duration_cast<Clock::duration>(
          std::chrono::duration<double>(1.0 / requestsPerSecond))),
      time_(std::move(time)) {}

RequestPacer::Clock::duration RequestPacer::Wait(Clock::duration patience) {
  Clock::time_point slot;
  {
    std::lock_guard guard(lock_);
    const Clock::time_point now = time_.now();
    slot = std::max(now, next_);
    if (slot - now > patience) return slot - now;
    next_ = slot + spacing_;
  }
  // Sleeps outside the lock, so others can book meanwhile: at 2 requests a second, three calls at
  // once on an idle pacer wait 0, 500 and 1000 ms.
  time_.sleepUntil(slot);
  return Clock::duration::zero();
}

void RequestPacer::HoldOff(Clock::duration delay) {
  std::lock_guard guard(lock_);
  next_ = std::max(next_, time_.now() + delay);
}
