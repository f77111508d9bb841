#include "checker/bridge/engine_topics.h"

#include <chrono>

#include "checker/bridge/forum_address.h"

namespace {

using std::chrono::seconds;

// An engine that says "too many" without saying how long to wait gets this much rest.
constexpr int kDefaultRetryAfterSeconds = 60;
// Topics kept at most; a client naming endless ids must not fill the memory.
constexpr size_t kMaxKept = 10000;
// Redirects followed for one topic, each on a slot of its own.
constexpr int kMaxRedirects = 5;

int SecondsUntil(EngineTopics::Clock::time_point when, EngineTopics::Clock::time_point now) {
  return static_cast<int>(std::max<int64_t>(std::chrono::ceil<seconds>(when - now).count(), 1));
}

}  // namespace

TopicAnswer FailedAnswer(std::string problem, int status, int retryAfter) {
  TopicAnswer answer;
  answer.state.problem = std::move(problem);
  answer.failureStatus = status;
  answer.retryAfterSeconds = retryAfter;
  return answer;
}

EngineTopics::EngineTopics(BridgeOptions options, Fetch fetch, Log log)
    : options_(std::move(options)),
      fetch_(std::move(fetch)),
      log_(std::move(log)),
      pacer_(options_.requestsPerSecond),
      worker_([this] { Run(); }) {}

EngineTopics::~EngineTopics() {
  Stop();
  worker_.join();
}

void EngineTopics::Stop() {
  {
    std::lock_guard guard(lock_);
    stopping_ = true;
  }
  work_.notify_all();
  answered_.notify_all();
}

std::optional<TopicState> EngineTopics::Known(uint32_t id) {
  std::lock_guard guard(lock_);
  const auto found = entries_.find(id);
  if (found == entries_.end()) return std::nullopt;
  return found->second.state;
}

TopicAnswer EngineTopics::Get(uint32_t id) {
  Lock guard(lock_);
  const auto now = Clock::now();
  auto found = entries_.find(id);
  if (found != entries_.end() && found->second.state) {
    Entry& entry = found->second;
    if (now - entry.readAt >= seconds(options_.cacheSeconds)) Queue(entry, now);
    return {*entry.state};
  }
  return WaitForFirst(guard, id);
}

TopicAnswer EngineTopics::WaitForFirst(Lock& guard, uint32_t id) {
  const auto now = Clock::now();
  const auto patience = seconds(options_.firstAnswerSeconds);
  if (entries_.find(id) == entries_.end() && entries_.size() >= kMaxKept) {
    // Room for a new topic goes before the answer kept longest.
    auto oldest = entries_.end();
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->second.queued || it->second.asking) continue;
      if (oldest == entries_.end() || it->second.readAt < oldest->second.readAt) oldest = it;
    }
    if (oldest == entries_.end()) return FailedAnswer("too many topics asked at once", 503, 60);
    entries_.erase(oldest);
  }
  const auto expected = Expected(now);
  Entry& entry = entries_[id];
  if (!entry.queued && !entry.asking && expected - now > patience) {
    return FailedAnswer("waiting for the engine", 503, SecondsUntil(expected, now));
  }
  Queue(entry, now);
  const uint64_t failures = entry.failures;
  const bool done = answered_.wait_until(guard, now + patience, [&] {
    const Entry& current = entries_.at(id);
    return current.state || current.failures != failures || stopping_;
  });
  const Entry& current = entries_.at(id);
  if (current.state) return {*current.state};
  if (done && current.failures != failures) return current.failure;
  return FailedAnswer("waiting for the engine", 503,
                      SecondsUntil(Expected(Clock::now()), Clock::now()));
}

void EngineTopics::Queue(Entry& entry, Clock::time_point now) {
  if (entry.queued || entry.asking) return;
  entry.queued = true;
  entry.queuedAt = now;
  work_.notify_one();
}

EngineTopics::Clock::time_point EngineTopics::Expected(Clock::time_point now) const {
  size_t ahead = 0;
  for (const auto& [id, entry] : entries_) ahead += entry.queued && !entry.state ? 1 : 0;
  return pacer_.NextSlot(now) + pacer_.Spacing() * static_cast<int64_t>(ahead);
}

std::optional<uint32_t> EngineTopics::Next() const {
  std::optional<uint32_t> next;
  const Entry* best = nullptr;
  for (const auto& [id, entry] : entries_) {
    if (!entry.queued) continue;
    const bool before = !best || (!entry.state && best->state) ||
                        (!entry.state && !best->state && entry.queuedAt < best->queuedAt) ||
                        (entry.state && best->state && entry.readAt < best->readAt);
    if (before) {
      best = &entry;
      next = id;
    }
  }
  return next;
}

bool EngineTopics::TakeSlot(Lock& guard) {
  while (!stopping_) {
    const auto now = Clock::now();
    const auto slot = pacer_.NextSlot(now);
    if (slot <= now) {
      pacer_.Take(now);
      return true;
    }
    // A hold-off may grow while waiting, so the slot is looked at again.
    work_.wait_until(guard, slot);
  }
  return false;
}

void EngineTopics::Run() {
  Lock guard(lock_);
  while (!stopping_) {
    const auto id = Next();
    if (!id) {
      work_.wait(guard);
      continue;
    }
    Entry& entry = entries_.at(*id);
    entry.queued = false;
    entry.asking = true;
    const TopicAnswer answer = Ask(guard, *id);
    entries_.at(*id).asking = false;
    Keep(*id, answer);
    answered_.notify_all();
  }
  answered_.notify_all();
}

TopicAnswer EngineTopics::Ask(Lock& guard, uint32_t id) {
  std::string url = TopicDataUrl(*options_.engine, options_.site, id);
  for (int hop = 0; hop <= kMaxRedirects; ++hop) {
    if (!TakeSlot(guard)) return FailedAnswer("stopping", 503, 1);
    guard.unlock();
    EngineReply reply;
    std::string problem;
    try {
      reply = fetch_(url);
    } catch (const EngineFetchError& error) {
      problem = error.what();
    }
    guard.lock();
    if (!problem.empty()) return FailedAnswer(problem, 502, 0);
    // Only these two ask for a rest; a wait announced with anything else is not taken.
    int retryAfter = 0;
    if (reply.status == 429 || reply.status == 503) {
      retryAfter =
          reply.retryAfterSeconds.value_or(reply.status == 429 ? kDefaultRetryAfterSeconds : 0);
      if (retryAfter > 0) pacer_.HoldOff(Clock::now(), seconds(retryAfter));
    }
    if (IsRedirect(reply.status)) {
      if (!WithinForum(options_.site.forum, reply.location)) {
        return FailedAnswer("redirect away from the forum: " + reply.location, 502, 0);
      }
      url = reply.location;
      continue;
    }
    TopicAnswer answer{ReadTopicReply(*options_.engine, options_.site, id, reply)};
    if (answer.state.kind == TopicKind::kFailed && retryAfter > 0) {
      answer.failureStatus = 503;
      answer.retryAfterSeconds = retryAfter;
    }
    return answer;
  }
  return FailedAnswer("too many redirects", 502, 0);
}

void EngineTopics::Keep(uint32_t id, const TopicAnswer& answer) {
  Entry& entry = entries_.at(id);
  if (answer.state.kind == TopicKind::kFailed) {
    if (log_) log_("topic " + std::to_string(id) + ": " + answer.state.problem);
    // A topic seen before keeps its last answer: an outage is never news.
    ++entry.failures;
    entry.failure = answer;
    return;
  }
  entry.state = answer.state;
  entry.readAt = Clock::now();
}
