#include "checker/bridge/engine_topics.h"

#include <chrono>

#include "checker/bridge/forum_address.h"

namespace {

using std::chrono::seconds;

// An engine that says "too many" without saying how long to wait gets this much rest.
constexpr int kDefaultRetryAfterSeconds = 60;
// Topics kept at most; a client naming endless ids must not fill the memory. Only topics
// nobody asked for in a day make room for new ones, so the program's own are never pushed out.
constexpr size_t kMaxKept = 10000;
constexpr std::chrono::hours kAskedLately{24};
// Topics never seen that wait for their first answer at most: beyond them a new number is
// refused at once rather than queued behind a backlog.
constexpr size_t kMaxUnseenWaiting = 32;
// Refreshes failed in a row, over a cache time at least, before a kept answer gives way to the
// outage.
constexpr int kUnvouchedAfter = 2;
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
    : EngineTopics(options, std::move(fetch), std::move(log), std::make_shared<RefreshPool>(1),
                   std::make_shared<HostPacer>(options.requestsPerSecond)) {}

EngineTopics::EngineTopics(BridgeOptions options, Fetch fetch, Log log,
                           std::shared_ptr<RefreshPool> pool, std::shared_ptr<HostPacer> pacer)
    : options_(std::move(options)),
      fetch_(std::move(fetch)),
      log_(std::move(log)),
      pool_(std::move(pool)),
      pacer_(std::move(pacer)) {
  pool_->Add(*this);
}

EngineTopics::~EngineTopics() {
  Stop();
  pool_->Remove(*this);
}

void EngineTopics::Stop() {
  {
    std::lock_guard guard(lock_);
    stopping_ = true;
  }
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
    entry.askedAt = now;
    const bool queued =
        now - entry.freshAsOf >= seconds(options_.cacheSeconds) && Queue(id, entry, now);
    // An answer nobody could refresh for a while is not vouched for: the program is told the
    // outage, so that it says since when the forum is out of reach instead of a frozen count.
    const bool unvouched = entry.failedInARow >= kUnvouchedAfter &&
                           now - entry.failingSince >= seconds(options_.cacheSeconds);
    TopicAnswer answer = unvouched ? entry.failure : TopicAnswer{*entry.state};
    guard.unlock();
    if (queued) pool_->Wake();
    return answer;
  }
  return WaitForFirst(guard, id);
}

TopicAnswer EngineTopics::WaitForFirst(Lock& guard, uint32_t id) {
  const auto now = Clock::now();
  const auto patience = seconds(options_.firstAnswerSeconds);
  const auto found = entries_.find(id);
  const bool waited = found != entries_.end() && (found->second.queued || found->second.asking);
  if (!waited && unseen_.size() >= kMaxUnseenWaiting) {
    return FailedAnswer("too many new topics asked at once", 503, SecondsUntil(Expected(now), now));
  }
  if (found == entries_.end() && entries_.size() >= kMaxKept && !MakeRoom(now)) {
    return FailedAnswer("too many topics asked lately", 503, kDefaultRetryAfterSeconds);
  }
  const auto expected = Expected(now);
  Entry& entry = entries_[id];
  entry.askedAt = now;
  if (!waited && expected - now > patience) {
    return FailedAnswer("waiting for the engine", 503, SecondsUntil(expected, now));
  }
  const uint64_t failures = entry.failures;
  if (Queue(id, entry, now)) {
    guard.unlock();
    pool_->Wake();
    guard.lock();
  }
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

bool EngineTopics::MakeRoom(Clock::time_point now) {
  auto oldest = entries_.end();
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    const Entry& entry = it->second;
    if (entry.queued || entry.asking || now - entry.askedAt < kAskedLately) continue;
    if (oldest == entries_.end() || entry.askedAt < oldest->second.askedAt) oldest = it;
  }
  if (oldest == entries_.end()) return false;
  entries_.erase(oldest);
  return true;
}

bool EngineTopics::Queue(uint32_t id, Entry& entry, Clock::time_point now) {
  if (entry.queued || entry.asking) return false;
  entry.queued = true;
  entry.queuedAt = now;
  if (entry.state) {
    seen_.emplace(entry.readAt, id);
  } else {
    unseen_.emplace(now, id);
  }
  return true;
}

EngineTopics::Clock::time_point EngineTopics::Expected(Clock::time_point now) const {
  // Topics read before take every other slot while any is queued.
  const int64_t ahead = static_cast<int64_t>(unseen_.size()) * (seen_.empty() ? 1 : 2);
  return pacer_->NextSlot(now) + pacer_->Spacing() * ahead;
}

uint32_t EngineTopics::Next() {
  if (!hops_.empty()) {
    const uint32_t id = hops_.front();
    hops_.pop_front();
    return id;
  }
  unseenLast_ = !unseen_.empty() && (seen_.empty() || !unseenLast_);
  Waiting& from = unseenLast_ ? unseen_ : seen_;
  const uint32_t id = from.begin()->second;
  from.erase(from.begin());
  return id;
}

PoolQueue::Work EngineTopics::TakeWork(Clock::time_point now, Clock::time_point& wakeAt) {
  std::lock_guard guard(lock_);
  if (stopping_ || (hops_.empty() && unseen_.empty() && seen_.empty())) return {};
  if (const auto later = pacer_->TryTake(now)) {
    wakeAt = std::min(wakeAt, *later);
    return {};
  }
  const uint32_t id = Next();
  Entry& entry = entries_.at(id);
  entry.queued = false;
  entry.asking = true;
  std::string url =
      entry.hop.empty() ? TopicDataUrl(*options_.engine, options_.site, id) : entry.hop;
  return [this, id, url = std::move(url)] { ReturnFreedMemory(Ask(id, url)); };
}

size_t EngineTopics::Ask(uint32_t id, const std::string& url) {
  EngineReply reply;
  std::optional<TopicAnswer> answer;
  try {
    reply = fetch_(url);
  } catch (const EngineFetchError& error) {
    answer = FailedAnswer(error.what(), 502, 0);
  }
  pacer_->Done();
  std::lock_guard guard(lock_);
  Entry& entry = entries_.at(id);
  entry.asking = false;
  if (!answer) answer = Judge(entry, id, reply);
  if (answer) {
    entry.hop.clear();
    entry.hops = 0;
    Keep(id, *answer);
    answered_.notify_all();
  }
  return reply.body.size();
}

std::optional<TopicAnswer> EngineTopics::Judge(Entry& entry, uint32_t id,
                                               const EngineReply& reply) {
  // Only these two ask for a rest; a wait announced with anything else is not taken.
  int retryAfter = 0;
  if (reply.status == 429 || reply.status == 503) {
    retryAfter =
        reply.retryAfterSeconds.value_or(reply.status == 429 ? kDefaultRetryAfterSeconds : 0);
    if (retryAfter > 0) pacer_->HoldOff(Clock::now(), seconds(retryAfter));
  }
  if (IsRedirect(reply.status)) {
    if (!WithinForum(options_.site.forum, reply.location)) {
      return FailedAnswer("redirect away from the forum: " + reply.location, 502, 0);
    }
    if (entry.hops >= kMaxRedirects) return FailedAnswer("too many redirects", 502, 0);
    // The next hop waits for a slot of its own, ahead of every other topic.
    entry.hop = reply.location;
    ++entry.hops;
    entry.queued = true;
    hops_.push_back(id);
    return std::nullopt;
  }
  TopicAnswer answer{ReadTopicReply(*options_.engine, options_.site, id, reply)};
  if (answer.state.kind == TopicKind::kFailed && retryAfter > 0) {
    answer.failureStatus = 503;
    answer.retryAfterSeconds = retryAfter;
  }
  return answer;
}

void EngineTopics::Keep(uint32_t id, const TopicAnswer& answer) {
  Entry& entry = entries_.at(id);
  if (answer.state.kind == TopicKind::kFailed) {
    if (log_) log_("topic " + std::to_string(id) + ": " + answer.state.problem);
    // A topic seen before keeps its last answer: an outage is never news.
    ++entry.failures;
    if (entry.failedInARow++ == 0) entry.failingSince = Clock::now();
    entry.failure = answer;
    return;
  }
  entry.state = answer.state;
  entry.readAt = Clock::now();
  entry.freshAsOf = entry.queuedAt;
  entry.failedInARow = 0;
}
