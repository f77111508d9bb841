#pragma once
// Which engine a forum runs, told from its front page and then from the engines' well-known
// interface addresses, asked as politely as the bridge asks for topics.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "checker/bridge/engine_topics.h"

struct EngineDetection {
  const ForumEngine* engine = nullptr;  // the engine found
  // When none is found: the forum could not be asked (worth another try later), or it answered
  // and no engine recognised it.
  bool outage = false;
  std::string problem;
};

// The search's steps, one request each: the address to ask next, then what came of it, until
// it has its finding. Not locked.
class EngineSearchSteps final {
 public:
  explicit EngineSearchSteps(std::string forum);

  const std::string& Url() const { return url_; }
  void Answered(const EngineReply& reply);
  void Failed(const std::string& problem);
  // Set once the search is over.
  const std::optional<EngineDetection>& Finding() const { return finding_; }

 private:
  void FrontPage(const EngineReply& reply);
  void Probe(const EngineReply& reply);
  // The next engine's probe, or the finding when none is left.
  void NextProbe();
  void Conclude();

  std::string forum_;
  std::string url_;    // asked now
  std::string asked_;  // before its redirects
  int hops_ = 0;
  bool front_ = true;
  size_t probe_ = 0;  // the engine whose probe is asked, in AllEngines()
  std::vector<const ForumEngine*> found_;
  std::optional<EngineDetection> finding_;
};

// At most `requestsPerSecond` requests, redirects followed only within the forum. `stop`, when
// set, ends the waits between requests (the fetch itself is expected to watch it too).
EngineDetection DetectEngine(const std::string& forum, const EngineTopics::Fetch& fetch,
                             double requestsPerSecond, const std::atomic<bool>* stop = nullptr);

// The same search made by a pool's workers at the pace of the forum's host; `found` is called
// once with the finding, from a worker, unless the search is stopped first.
class EngineSearch final : private PoolQueue {
 public:
  using PoolQueue::Clock;
  using Found = std::function<void(const EngineDetection&)>;

  EngineSearch(const std::string& forum, EngineTopics::Fetch fetch,
               std::shared_ptr<RefreshPool> pool, std::shared_ptr<HostPacer> pacer, Found found);
  // Stops, and waits for its request in hand.
  ~EngineSearch();
  EngineSearch(const EngineSearch&) = delete;
  EngineSearch& operator=(const EngineSearch&) = delete;

  // Asks no more.
  void Stop();
  // Asks again from the start, not before `at`.
  void Restart(Clock::time_point at);

 private:
  Work TakeWork(Clock::time_point now, Clock::time_point& wakeAt) override;
  // Returns the size of the answer.
  size_t Ask(const std::string& url);

  std::string forum_;
  EngineTopics::Fetch fetch_;
  Found found_;
  std::shared_ptr<RefreshPool> pool_;
  std::shared_ptr<HostPacer> pacer_;
  std::mutex lock_;
  EngineSearchSteps steps_;
  Clock::time_point notBefore_;
  bool asking_ = false;
  bool stopped_ = false;
};
