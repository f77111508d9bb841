#include "checker/engine_topics.h"

#include <chrono>

namespace {

using std::chrono::seconds;

// How long an answer may wait for its turn to ask the engine; the program's own request gives
// up later than this.
constexpr seconds kPatience{10};
// An engine that says "too many" without saying how long to wait gets this much rest.
constexpr int kDefaultRetryAfterSeconds = 60;
// Topics kept at most; a client naming endless ids must not fill the memory.
constexpr size_t kMaxKept = 10000;

TopicAnswer Failure(std::string problem, int status, int retryAfter) {
  TopicAnswer answer;
  answer.state.problem = std::move(problem);
  answer.failureStatus = status;
  answer.retryAfterSeconds = retryAfter;
  return answer;
}

}  // namespace

EngineTopics::EngineTopics(BridgeOptions options, Fetch fetch, RequestPacer::Time time)
    : options_(std::move(options)),
      fetch_(std::move(fetch)),
      time_(time),
      pacer_(options_.requestsPerSecond, std::move(time)) {}

TopicAnswer EngineTopics::Get(uint32_t id) {
  {
    std::lock_guard guard(lock_);
    const auto found = kept_.find(id);
    if (found != kept_.end() && found->second.until > time_.now()) return {found->second.state};
  }
  TopicAnswer answer = Ask(id);
  if (answer.state.kind != TopicKind::kFailed) Keep(id, answer.state);
  return answer;
}

TopicAnswer EngineTopics::Ask(uint32_t id) {
  const auto wait = pacer_.Wait(kPatience);
  if (wait > RequestPacer::Clock::duration::zero()) {
    const auto rest = std::chrono::ceil<seconds>(wait).count();
    return Failure("waiting for the engine", 503, static_cast<int>(rest));
  }
  EngineReply reply;
  try {
    reply = fetch_(TopicDataUrl(options_.engine, options_.forum, id));
  } catch (const EngineFetchError& error) {
    return Failure(error.what(), 502, 0);
  }
  int retryAfter = reply.retryAfterSeconds.value_or(0);
  if (reply.status == 429 && !reply.retryAfterSeconds) retryAfter = kDefaultRetryAfterSeconds;
  if (retryAfter > 0) pacer_.HoldOff(seconds(retryAfter));
  TopicAnswer answer{ReadTopicReply(options_.engine, reply.status, reply.body)};
  if (answer.state.kind == TopicKind::kFailed && retryAfter > 0) {
    answer.failureStatus = 503;
    answer.retryAfterSeconds = retryAfter;
  }
  return answer;
}

void EngineTopics::Keep(uint32_t id, const TopicState& state) {
  const auto now = time_.now();
  std::lock_guard guard(lock_);
  if (kept_.size() >= kMaxKept) {
    std::erase_if(kept_, [now](const auto& entry) { return entry.second.until <= now; });
    if (kept_.size() >= kMaxKept) kept_.clear();
  }
  kept_[id] = {state, now + seconds(options_.cacheSeconds)};
}
