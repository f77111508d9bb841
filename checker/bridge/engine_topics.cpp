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
// The program watches a forum while it asked for any of its topics within this long: only then
// is the listing read and are topics rechecked.
constexpr std::chrono::hours kWatchedFor{1};
// A refresh planned ahead of the program's ask is done this long before it (or a fifth of the
// span between asks, when shorter).
constexpr seconds kPlanMargin{2};
// Asks further apart than this begin a new pass of the program.
constexpr seconds kPassGap{1};
// A reading of the listing is made this long before the program's pass at most (a fifth of the
// span between passes, when shorter), time for it and the topics it shows moved.
constexpr seconds kListingLead{5};
// Planned refreshes looked at to place the next: beyond them the queue is long enough anyway.
constexpr size_t kMostPlannedLookedAt = 1000;

// Whether the last span between the program's asks (or passes) is worth foreseeing the next by:
// between a second and a day, and within a quarter of the span before it.
bool SteadyPace(std::chrono::steady_clock::duration span,
                std::chrono::steady_clock::duration before) {
  return span >= seconds(1) && span <= std::chrono::hours(24) &&
         std::chrono::abs(span - before) <= span / 4;
}

int64_t WallSeconds() {
  return std::chrono::duration_cast<seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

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
  const bool resumed = NoteAsk(now);
  if (found != entries_.end() && found->second.state) {
    Entry& entry = found->second;
    // The ask a refresh was planned ahead of needs no refresh of its own.
    const bool foreseen =
        entry.plannedFor && std::chrono::abs(now - *entry.plannedFor) <= entry.askPeriod / 4;
    if (entry.plannedFor && now >= *entry.plannedFor - entry.askPeriod / 4) {
      entry.plannedFor.reset();
    }
    const bool queued = !foreseen && Stale(entry.freshAsOf, now) && Queue(id, entry, now);
    const bool planned = Foresee(id, entry, now, queued);
    // An answer nobody could refresh for a while is not vouched for: the program is told the
    // outage, so that it says since when the forum is out of reach instead of a frozen count.
    const TopicAnswer* unvouched = Unvouched(entry, now);
    TopicAnswer answer = unvouched ? *unvouched : TopicAnswer{*entry.state};
    guard.unlock();
    if (queued || planned || resumed) pool_->Wake();
    return answer;
  }
  return WaitForFirst(guard, id);
}

bool EngineTopics::HasListing() const {
  return options_.engine->listingUrl && options_.engine->readListing && options_.listingSeconds > 0;
}

bool EngineTopics::ListingVouches() const {
  return HasListing() && listingRun_.failing.inARow == 0 && listing_.ReadAsOf();
}

bool EngineTopics::Stale(Clock::time_point freshAsOf, Clock::time_point now) const {
  // A listing's reading vouches as of when it was asked, and the next may be put off by a span to
  // fall before the program's pass, so its topics may age by two spans before they are asked.
  const seconds listing(ListingVouches() ? 2 * options_.listingSeconds : 0);
  return now - freshAsOf >= seconds(options_.cacheSeconds) + listing;
}

const TopicAnswer* EngineTopics::Unvouched(const Entry& entry, Clock::time_point now) const {
  const auto long_failing = [&](const Failing& failing) {
    return failing.inARow >= kUnvouchedAfter &&
           now - failing.since >= seconds(options_.cacheSeconds);
  };
  if (long_failing(entry.failing)) return &entry.failing.failure;
  // The listing that kept it fresh fails, and nothing read it since.
  if (long_failing(listingRun_.failing) && entry.freshAsOf < listingRun_.failing.since) {
    return &listingRun_.failing.failure;
  }
  return nullptr;
}

bool EngineTopics::Foresee(uint32_t id, Entry& entry, Clock::time_point now, bool queued) {
  const auto span = now - entry.askedAt;
  entry.askedAt = now;
  // Title and count come a moment apart: one ask of the program.
  if (span >= seconds(1) && span <= std::chrono::hours(24)) {
    entry.askPeriodBefore = entry.askPeriod;
    entry.askPeriod = span;
  }
  if (!options_.refreshAhead || ListingVouches() || (entry.plannedFor && *entry.plannedFor > now)) {
    return false;
  }
  const auto period = entry.askPeriod;
  if (!SteadyPace(period, entry.askPeriodBefore)) return false;
  const auto nextAsk = now + period;
  // Only an answer that would be due for a refresh at the next ask is refreshed ahead of it.
  if (!Stale(queued ? now : entry.freshAsOf, nextAsk)) return false;
  entry.plannedFor = nextAsk;
  planned_.emplace(nextAsk - std::min<Clock::duration>(kPlanMargin, period / 5), id);
  return true;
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
  if (done && current.failures != failures) return current.failing.failure;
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
  listing_.Forget(oldest->first);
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
  if (stopping_) return {};
  QueueDue(now, wakeAt);
  if (hops_.empty() && !listingRun_.queued && unseen_.empty() && seen_.empty()) return {};
  if (const auto later = pacer_->TryTake(now)) {
    wakeAt = std::min(wakeAt, *later);
    return {};
  }
  // A topic's first answer, which someone waits for, goes before the listing.
  if (hops_.empty() && unseen_.empty() && listingRun_.queued) {
    listingRun_.queued = false;
    listingRun_.asking = true;
    return [this, url = options_.engine->listingUrl(options_.site, listingRun_.page)] {
      ReturnFreedMemory(AskListing(url));
    };
  }
  const uint32_t id = Next();
  Entry& entry = entries_.at(id);
  entry.queued = false;
  entry.asking = true;
  std::string url =
      entry.hop.empty() ? TopicDataUrl(*options_.engine, options_.site, id) : entry.hop;
  return [this, id, url = std::move(url)] { ReturnFreedMemory(Ask(id, url)); };
}

bool EngineTopics::Watched(const Entry& entry, Clock::time_point now) const {
  return entry.state && now - entry.askedAt < kWatchedFor;
}

bool EngineTopics::NoteAsk(Clock::time_point now) {
  const bool resumed = now - lastAskAt_ >= kWatchedFor;
  // The program asks for its topics one after the other, a pass at a time.
  if (now - lastAskAt_ >= kPassGap) {
    passPeriodBefore_ = passPeriod_;
    passPeriod_ = now - passStartedAt_;
    passStartedAt_ = now;
  }
  lastAskAt_ = now;
  return resumed;
}

EngineTopics::Clock::time_point EngineTopics::ListingDue() const {
  const auto regular = listingRun_.nextAt;
  const auto period = passPeriod_;
  if (!SteadyPace(period, passPeriodBefore_)) return regular;
  // Put off by less than a span (or brought forward by half its lead, so that it keeps its place
  // whatever the passes' jitter), a reading falls just before the program's next pass, so that
  // the topics it shows moved are read again by then.
  const auto lead = std::min<Clock::duration>(kListingLead, period / 5);
  const auto passes = (regular + lead / 2 - passStartedAt_ + period - Clock::duration(1)) / period;
  const auto aligned = passStartedAt_ + passes * period - lead;
  return aligned - regular < seconds(options_.listingSeconds) ? aligned : regular;
}

void EngineTopics::QueueDue(Clock::time_point now, Clock::time_point& wakeAt) {
  if (now - lastAskAt_ >= kWatchedFor) return;
  if (HasListing() && !listingRun_.queued && !listingRun_.asking) {
    const auto due = ListingDue();
    if (now >= due) {
      // Long overdue (the first, or after a while unasked), it starts the readings' places anew.
      listingRun_.dueAt = now - due < seconds(options_.listingSeconds) ? due : now;
      listingRun_.queued = true;
      listingRun_.page = 0;
      listing_.Begin(now);
    } else {
      wakeAt = std::min(wakeAt, due);
    }
  }
  if (now >= nextRecheckAt_) QueueRecheck(now);
  wakeAt = std::min(wakeAt, nextRecheckAt_);
  QueuePlanned(now, wakeAt);
}

void EngineTopics::QueueRecheck(Clock::time_point now) {
  // One topic at a time, the one checked longest ago, spaced so that each watched topic comes
  // round once a recheck time: never a burst of them.
  size_t watched = 0;
  auto oldest = entries_.end();
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (!Watched(it->second, now)) continue;
    ++watched;
    if (it->second.queued || it->second.asking) continue;
    if (oldest == entries_.end() || it->second.checkedAt < oldest->second.checkedAt) oldest = it;
  }
  const seconds recheck(options_.recheckSeconds);
  nextRecheckAt_ = now + Clock::duration(recheck) / std::max<size_t>(watched, 1);
  if (oldest != entries_.end() && now - oldest->second.checkedAt >= recheck / 2) {
    Queue(oldest->first, oldest->second, now);
  }
}

void EngineTopics::QueuePlanned(Clock::time_point now, Clock::time_point& wakeAt) {
  // Each planned refresh starts early enough for those due before it to go first, a slot each.
  if (planned_.empty()) return;
  auto startAt = Clock::time_point::max();
  size_t ahead = 0;
  for (auto it = planned_.begin(); it != planned_.end() && ahead < kMostPlannedLookedAt; ++it) {
    ++ahead;
    startAt = std::min(startAt, it->first - pacer_->Spacing() * static_cast<int64_t>(ahead));
  }
  if (now < startAt) {
    wakeAt = std::min(wakeAt, startAt);
    return;
  }
  const uint32_t id = planned_.begin()->second;
  planned_.erase(planned_.begin());
  const auto found = entries_.find(id);
  // Gone, or its ask came before it: that ask took care of it.
  if (found == entries_.end() || !found->second.plannedFor) return;
  Queue(id, found->second, now);
  wakeAt = now;
}

size_t EngineTopics::AskListing(const std::string& url) {
  EngineReply reply;
  std::optional<std::string> problem;
  try {
    reply = fetch_(url);
  } catch (const EngineFetchError& error) {
    problem = error.what();
  }
  pacer_->Done();
  if (log_) log_("asked " + url + ": " + problem.value_or(std::to_string(reply.status)));
  {
    std::lock_guard guard(lock_);
    listingRun_.asking = false;
    const auto now = Clock::now();
    if (problem) {
      ListingFailed(FailedAnswer(*problem, 502, 0), now);
    } else {
      ListingRead(reply, now);
    }
  }
  pool_->Wake();
  return reply.body.size();
}

int EngineTopics::HonourRetryAfter(const EngineReply& reply, Clock::time_point now) {
  // Only these two ask for a rest; a wait announced with anything else is not taken.
  if (reply.status != 429 && reply.status != 503) return 0;
  const int retryAfter =
      reply.retryAfterSeconds.value_or(reply.status == 429 ? kDefaultRetryAfterSeconds : 0);
  if (retryAfter > 0) pacer_->HoldOff(now, seconds(retryAfter));
  return retryAfter;
}

void EngineTopics::ListingRead(const EngineReply& reply, Clock::time_point now) {
  HonourRetryAfter(reply, now);
  auto topics = reply.status == 200 ? options_.engine->readListing(reply) : std::nullopt;
  // A page past the first that is not there (Misago answers 404 past its last) ends the reading
  // with the pages read, which then vouch only for the topics they list.
  if (!topics && listingRun_.page == 0) {
    ListingFailed(
        FailedAnswer(reply.status == 200 ? "listing does not read"
                                         : "listing answered " + std::to_string(reply.status),
                     502, 0),
        now);
    return;
  }
  const bool more = topics && listing_.AddPage(std::move(*topics), WallSeconds()) &&
                    !options_.engine->listingUrl(options_.site, listingRun_.page + 1).empty();
  if (more) {
    ++listingRun_.page;
    listingRun_.queued = true;
    return;
  }
  listing_.Finish();
  listingRun_.failing = {};
  // From when it was due, not when a worker took it up, so that the readings keep their place.
  listingRun_.nextAt = listingRun_.dueAt + seconds(options_.listingSeconds);
  Apply(now);
}

void EngineTopics::ListingFailed(TopicAnswer failure, Clock::time_point now) {
  if (log_) log_("listing: " + failure.state.problem);
  listing_.Fail();
  Failing& failing = listingRun_.failing;
  if (failing.inARow++ == 0) failing.since = now;
  failing.failure = std::move(failure);
  listingRun_.nextAt = now + seconds(options_.listingSeconds);
}

void EngineTopics::Apply(Clock::time_point now) {
  for (auto& [id, entry] : entries_) {
    if (!Watched(entry, now)) continue;
    const std::optional<int64_t> replies = entry.state->kind == TopicKind::kFound
                                               ? std::optional(entry.state->facts.replies)
                                               : std::nullopt;
    switch (listing_.Says(id, replies, entry.freshAsOf)) {
      case ListingSays::kUnchanged:
        // The forum answers again: what it vouches for is no longer an outage.
        entry.freshAsOf = std::max(entry.freshAsOf, *listing_.ReadAsOf());
        entry.failing = {};
        break;
      case ListingSays::kMoved:
        Queue(id, entry, now);
        break;
      case ListingSays::kNothing:
        break;
    }
  }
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
  if (log_) {
    log_("asked " + url + ": " + (answer ? answer->state.problem : std::to_string(reply.status)));
  }
  std::lock_guard guard(lock_);
  Entry& entry = entries_.at(id);
  entry.asking = false;
  entry.checkedAt = Clock::now();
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
  const int retryAfter = HonourRetryAfter(reply, Clock::now());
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
    if (entry.failing.inARow++ == 0) entry.failing.since = Clock::now();
    entry.failing.failure = answer;
    return;
  }
  entry.state = answer.state;
  entry.readAt = Clock::now();
  entry.freshAsOf = std::max(entry.freshAsOf, entry.queuedAt);
  entry.failing = {};
  // Read after the listing's last reading, it confirms what that listed.
  if (listing_.ReadAsOf() && entry.queuedAt >= *listing_.ReadAsOf()) listing_.Confirm(id);
}
