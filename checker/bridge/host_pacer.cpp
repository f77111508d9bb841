/*
 * Spaces out the requests to one host and lets one be out at a time, with a single pacer for all
 * forums on that host. A caller takes a slot with TryTake, makes its request, then calls Done.
 * HostPacers finds the pacer by its HostKey and keeps only a weak pointer, so a pacer lives as
 * long as its users hold it.
 */
#include "checker/bridge/host_pacer.h"

#include "text/ascii_lowered.h"

std::optional<HostPacer::Clock::time_point> HostPacer::TryTake(Clock::time_point now) {
  std::lock_guard guard(lock_);
  // When the request under way will end is unknown, so the wait is given as max; until Done nobody
  // gets a slot.
  if (out_) return Clock::time_point::max();
  const auto slot = pacer_.NextSlot(now);
  if (slot > now) return slot;
  pacer_.Take(now);
  out_ = true;
  return std::nullopt;
}

void HostPacer::Done() {
  std::lock_guard guard(lock_);
  out_ = false;
}

void HostPacer::HoldOff(Clock::time_point now, Clock::duration delay) {
  std::lock_guard guard(lock_);
  pacer_.HoldOff(now, delay);
}

HostPacer::Clock::time_point HostPacer::NextSlot(Clock::time_point now) {
  std::lock_guard guard(lock_);
  return pacer_.NextSlot(now);
}

std::shared_ptr<HostPacer> HostPacers::For(std::string_view address) {
  const std::string key = HostKey(address);
  std::lock_guard guard(lock_);
  if (auto pacer = pacers_[key].lock()) return pacer;
  // Hosts no forum uses any more are dropped now and then, not at every look-up.
  if (pacers_.size() >= sweepAt_) {
    std::erase_if(pacers_, [&key](const auto& entry) {
      return entry.first != key && entry.second.expired();
    });
    // With 10 entries left, the next sweep waits until there are 36.
    sweepAt_ = 2 * pacers_.size() + 16;
  }
  auto pacer = std::make_shared<HostPacer>(requestsPerSecond_);
  pacers_[key] = pacer;
  return pacer;
}

std::string HostKey(std::string_view address) {
  const size_t mark = address.find("://");
  if (mark == std::string_view::npos) return AsciiLowered(address);
  const std::string scheme = AsciiLowered(address.substr(0, mark));
  std::string_view authority = address.substr(mark + 3);
  authority = authority.substr(0, authority.find_first_of("/?#\\"));
  // Without an "@", find gives npos, and adding 1 wraps to 0, which keeps the whole authority.
  authority = authority.substr(authority.find('@') + 1);
  const size_t bracket = authority.rfind(']');
  const size_t colon = authority.rfind(':');
  const bool hasPort =
      colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket);
  const std::string host = AsciiLowered(hasPort ? authority.substr(0, colon) : authority);
  std::string port = hasPort ? std::string(authority.substr(colon + 1)) : "";
  if (port.empty()) port = scheme == "https" ? "443" : "80";
  return scheme + "://" + host + ":" + port;
}
