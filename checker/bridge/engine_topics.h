#pragma once
// The bridge's view of the forum: each topic's last answer from the engine, given at once while
// it is fresh enough to vouch for, while the bridge's workers refresh the topics, no faster than
// the forum's host allows. Where the engine lists its active topics, one reading of the listing
// a minute tells which topics moved, and only those are asked, the rest now and then; elsewhere
// a topic is refreshed just before the program is expected to ask for it again. Topics never
// seen and topics the user knows take turns, so that new numbers asked from anywhere cannot
// starve the topics the program watches.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "checker/bridge/engine_fetch.h"
#include "checker/bridge/host_pacer.h"
#include "checker/bridge/listing_watch.h"
#include "checker/bridge/refresh_pool.h"
#include "checker/engines/reading/forum_engine.h"

struct BridgeOptions {
  const ForumEngine* engine = nullptr;
  ForumSite site;
  int cacheSeconds = 60;
  double requestsPerSecond = 1;
  int timeoutSeconds = 20;
  // How long a topic never seen waits for its first answer: well within the program's own
  // request limit of 60 s.
  int firstAnswerSeconds = 15;
  // Between readings of the engine's listing of active topics (0: none), and between direct
  // checks of each topic the listing vouches for.
  int listingSeconds = 60;
  int recheckSeconds = 3600;
  // Refreshing ahead of the program's next ask; off only to measure the bridge without it.
  bool refreshAhead = true;
};

struct TopicAnswer {
  TopicState state;
  // When failed: the status the bridge answers with, and the wait to announce (0: none).
  int failureStatus = 502;
  int retryAfterSeconds = 0;
};

TopicAnswer FailedAnswer(std::string problem, int status, int retryAfter);

class EngineTopics final : private PoolQueue {
 public:
  using Clock = RequestPacer::Clock;
  using Fetch = std::function<EngineReply(const std::string& url)>;
  using Log = std::function<void(const std::string&)>;

  // With a worker and a pace of its own.
  EngineTopics(BridgeOptions options, Fetch fetch, Log log = {});
  // Asked by `pool`'s workers at the pace of the forum's host, which other forums may share.
  EngineTopics(BridgeOptions options, Fetch fetch, Log log, std::shared_ptr<RefreshPool> pool,
               std::shared_ptr<HostPacer> pacer);
  ~EngineTopics();
  EngineTopics(const EngineTopics&) = delete;
  EngineTopics& operator=(const EngineTopics&) = delete;

  // A topic seen before is answered at once, its refresh queued once its answer is older than
  // the cache time. A topic never seen waits for its first answer, at most firstAnswerSeconds.
  TopicAnswer Get(uint32_t id);
  // Asks the engine no more and answers whoever waits for a first answer at once.
  void Stop();
  // The topic's last answer, without asking the engine.
  std::optional<TopicState> Known(uint32_t id);
  const BridgeOptions& Options() const { return options_; }

 private:
  // Failed requests in a row: past a couple of them, over a cache time, what they kept fresh is
  // no longer vouched for.
  struct Failing {
    int inARow = 0;
    Clock::time_point since;
    TopicAnswer failure;
  };
  struct Entry {
    std::optional<TopicState> state;  // the last answer read: found or missing
    Clock::time_point readAt;
    Clock::time_point askedAt;  // by the program, last
    bool queued = false;
    bool asking = false;
    Clock::time_point queuedAt;
    std::string hop;  // where a redirect within the forum sent the request, with `hops` so far
    int hops = 0;
    // The answer is as fresh as the moment its request was queued: an ask one cache time after
    // that one refreshes it, however long the engine took to answer.
    Clock::time_point freshAsOf;
    Clock::time_point checkedAt;  // when the engine was last asked for it, whatever it said
    // The last two spans between the program's asks, to foresee its next.
    Clock::duration askPeriod{}, askPeriodBefore{};
    // The ask a refresh is planned ahead of, until that ask comes.
    std::optional<Clock::time_point> plannedFor;
    Failing failing;
    uint64_t failures = 0;  // failed answers so far, so that waiters see a new one
  };
  // The readings of the listing.
  struct ListingRun {
    Clock::time_point nextAt;
    Clock::time_point dueAt;  // of the reading under way
    bool queued = false;
    bool asking = false;
    int page = 0;
    Failing failing;
  };
  using Lock = std::unique_lock<std::mutex>;
  using Waiting = std::set<std::pair<Clock::time_point, uint32_t>>;

  Work TakeWork(Clock::time_point now, Clock::time_point& wakeAt) override;
  // Queues what has come due: a reading of the listing, a topic's recheck, a refresh planned
  // ahead of the program; `wakeAt` brought forward to when the next will.
  void QueueDue(Clock::time_point now, Clock::time_point& wakeAt);
  void QueueRecheck(Clock::time_point now);
  void QueuePlanned(Clock::time_point now, Clock::time_point& wakeAt);
  // Learns when the program asks for the topic, and plans its refresh ahead of the next ask;
  // whether it planned one.
  bool Foresee(uint32_t id, Entry& entry, Clock::time_point now, bool queued);
  // Notes the program's ask; whether the forum was asked for again after a while, with its
  // listing and rechecks to take up.
  bool NoteAsk(Clock::time_point now);
  // When the listing is next to be read.
  Clock::time_point ListingDue() const;
  bool HasListing() const;
  // Whether the listing's last reading read, so that it vouches for the topics.
  bool ListingVouches() const;
  // Whether an answer fresh as of `freshAsOf` is to be refreshed for an ask now.
  bool Stale(Clock::time_point freshAsOf, Clock::time_point now) const;
  // The outage to answer in place of the topic's kept answer, when that is no longer vouched for.
  const TopicAnswer* Unvouched(const Entry& entry, Clock::time_point now) const;
  // Holds the host off for as long as a 429 or 503 asks; the wait taken, 0 for none.
  int HonourRetryAfter(const EngineReply& reply, Clock::time_point now);
  size_t AskListing(const std::string& url);
  void ListingRead(const EngineReply& reply, Clock::time_point now);
  void ListingFailed(TopicAnswer failure, Clock::time_point now);
  // What a finished reading says of each topic the program watches.
  void Apply(Clock::time_point now);
  bool Watched(const Entry& entry, Clock::time_point now) const;
  // The queued topic to ask next, taken off its queue: a redirect's next hop first; then topics
  // never seen and topics read before in turn, each the longest waiting of its kind.
  uint32_t Next();
  // Returns the size of the answer.
  size_t Ask(uint32_t id, const std::string& url);
  // The answer to one request; none when it is a redirect to follow, queued as the next hop.
  std::optional<TopicAnswer> Judge(Entry& entry, uint32_t id, const EngineReply& reply);
  void Keep(uint32_t id, const TopicAnswer& answer);
  TopicAnswer WaitForFirst(Lock& guard, uint32_t id);
  // Room for one more topic, made by forgetting one nobody asked for lately; false when none is.
  bool MakeRoom(Clock::time_point now);
  // When a topic queued now would be asked, from the slots taken and the topics before it.
  Clock::time_point Expected(Clock::time_point now) const;
  // Whether it was queued now (and the pool is to be woken once the lock is let go).
  bool Queue(uint32_t id, Entry& entry, Clock::time_point now);

  BridgeOptions options_;
  Fetch fetch_;
  Log log_;
  std::shared_ptr<RefreshPool> pool_;
  std::shared_ptr<HostPacer> pacer_;
  std::mutex lock_;
  std::condition_variable answered_;  // the waiters': a first answer came
  std::map<uint32_t, Entry> entries_;
  std::deque<uint32_t> hops_;
  Waiting unseen_;           // by when queued
  Waiting seen_;             // by when last read
  bool unseenLast_ = false;  // whose turn the last request was
  Waiting planned_;          // by when each is to be read, a little before the ask it is for
  Clock::time_point nextRecheckAt_;
  Clock::time_point lastAskAt_;
  // When the program's last pass began, and the last two spans between passes.
  Clock::time_point passStartedAt_;
  Clock::duration passPeriod_{}, passPeriodBefore_{};
  ListingWatch listing_;
  ListingRun listingRun_;
  bool stopping_ = false;
};
