#pragma once
// The pace of one host, shared by every forum and every engine search on it: at most one request
// out at a time, slots spaced by the rate, and the host's own Retry-After holding all of them off.
// Locked: the pool's workers and the forums' topics use one from several threads.
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "checker/bridge/request_pacer.h"

class HostPacer final {
 public:
  using Clock = RequestPacer::Clock;

  explicit HostPacer(double requestsPerSecond) : pacer_(requestsPerSecond) {}

  // Takes the host's slot when it has come and no request of the host is out; otherwise the
  // moment worth looking again (Clock::time_point::max() until the request out comes back).
  std::optional<Clock::time_point> TryTake(Clock::time_point now);
  // The request that took the slot came back.
  void Done();
  void HoldOff(Clock::time_point now, Clock::duration delay);
  Clock::time_point NextSlot(Clock::time_point now);
  Clock::duration Spacing() const { return pacer_.Spacing(); }

 private:
  std::mutex lock_;
  RequestPacer pacer_;
  bool out_ = false;
};

// One pacer a host, by scheme, host and port in lower case, for as long as a forum uses it.
class HostPacers final {
 public:
  explicit HostPacers(double requestsPerSecond) : requestsPerSecond_(requestsPerSecond) {}

  std::shared_ptr<HostPacer> For(std::string_view address);

 private:
  std::mutex lock_;
  double requestsPerSecond_;
  std::map<std::string, std::weak_ptr<HostPacer>> pacers_;
  size_t sweepAt_ = 16;
};

// "scheme://host:port" of an address, in lower case, the default port written out; the address
// itself, lowered, when it does not read.
std::string HostKey(std::string_view address);
