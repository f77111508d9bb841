#pragma once
// The bridge's view of the forum: each topic's last answer from the engine, given at once
// however old, while one thread of its own refreshes the topics asked for, the oldest first, no
// faster than the engine allows.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "checker/bridge/engine_fetch.h"
#include "checker/bridge/request_pacer.h"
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
};

struct TopicAnswer {
  TopicState state;
  // When failed: the status the bridge answers with, and the wait to announce (0: none).
  int failureStatus = 502;
  int retryAfterSeconds = 0;
};

TopicAnswer FailedAnswer(std::string problem, int status, int retryAfter);

class EngineTopics final {
 public:
  using Clock = RequestPacer::Clock;
  using Fetch = std::function<EngineReply(const std::string& url)>;
  using Log = std::function<void(const std::string&)>;

  EngineTopics(BridgeOptions options, Fetch fetch, Log log = {});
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
  struct Entry {
    std::optional<TopicState> state;  // the last answer read: found or missing
    Clock::time_point readAt;
    bool queued = false;
    bool asking = false;
    Clock::time_point queuedAt;
    uint64_t failures = 0;  // failed first answers so far, so that waiters see a new one
    TopicAnswer failure;
  };
  using Lock = std::unique_lock<std::mutex>;

  void Run();
  // The queued topic to ask next: one never seen first, then the one read longest ago.
  std::optional<uint32_t> Next() const;
  // Waits for the pacer's next slot and takes it; false when stopping.
  bool TakeSlot(Lock& guard);
  TopicAnswer Ask(Lock& guard, uint32_t id);
  void Keep(uint32_t id, const TopicAnswer& answer);
  TopicAnswer WaitForFirst(Lock& guard, uint32_t id);
  // When a topic queued now would be asked, from the slots taken and the topics before it.
  Clock::time_point Expected(Clock::time_point now) const;
  void Queue(Entry& entry, Clock::time_point now);

  BridgeOptions options_;
  Fetch fetch_;
  Log log_;
  std::mutex lock_;
  std::condition_variable work_;      // the worker's: a topic queued, or stop
  std::condition_variable answered_;  // the waiters': a first answer came
  RequestPacer pacer_;
  std::map<uint32_t, Entry> entries_;
  bool stopping_ = false;
  std::thread worker_;  // last: starts once the rest is ready
};
