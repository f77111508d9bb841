#pragma once
// The bridge's own requests to a forum engine: one anonymous GET, with bounds on size and time
// so that no engine answer can hold up or flood the bridge.
#include <atomic>
#include <cstddef>
#include <ctime>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "checker/engines/reading/engine_reply.h"

struct FetchLimits {
  int timeoutSeconds = 20;
  size_t maxBodyBytes = 2 * 1024 * 1024;
  // When set, a transfer ends within about a second of it turning true: the bridge's exit does
  // not wait for an engine that hangs.
  std::atomic<bool>* stop = nullptr;
};

// The transfer itself failed: no connection, a timeout, a body over the cap, a stop.
class EngineFetchError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One request, http or https; a redirect comes back as a reply for the caller to judge. Any
// status comes back as a reply.
EngineReply FetchFromEngine(const std::string& url, const FetchLimits& limits);

// Hands the heap's free pages back to the system once an answer of `bytes` has been read and
// dropped. Reading a big page takes tens of megabytes for a moment, and glibc keeps what each
// worker's arena once held: after a burst of big answers the bridge would stay at its peak.
void ReturnFreedMemory(size_t bytes);

// A status that sends the request elsewhere, to the reply's location.
bool IsRedirect(long status);

// Seconds to wait from `now`: delay-seconds or an HTTP date; none when unreadable.
std::optional<int> ReadRetryAfter(std::string_view value, std::time_t now);

// "temoscope-checker/VERSION".
std::string BridgeUserAgent();
