#pragma once
// The bridge's view of the forum: each topic's state from the engine, kept for a while, with
// the engine asked no faster than it allows.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "checker/engine_fetch.h"
#include "checker/forum_engine.h"
#include "checker/request_pacer.h"

struct BridgeOptions {
  Engine engine = Engine::kDiscourse;
  std::string forum;  // as ReadForumAddress gives it
  int cacheSeconds = 60;
  double requestsPerSecond = 1;
  int timeoutSeconds = 20;
};

struct TopicAnswer {
  TopicState state;
  // When failed: the status the bridge answers with, and the wait to announce (0: none).
  int failureStatus = 502;
  int retryAfterSeconds = 0;
};

class EngineTopics final {
 public:
  using Fetch = std::function<EngineReply(const std::string& url)>;
  EngineTopics(BridgeOptions options, Fetch fetch, RequestPacer::Time time = {});

  TopicAnswer Get(uint32_t id);
  const BridgeOptions& Options() const { return options_; }

 private:
  struct Kept {
    TopicState state;
    RequestPacer::Clock::time_point until;
  };
  TopicAnswer Ask(uint32_t id);
  void Keep(uint32_t id, const TopicState& state);

  BridgeOptions options_;
  Fetch fetch_;
  RequestPacer::Time time_;
  RequestPacer pacer_;
  std::mutex lock_;
  std::map<uint32_t, Kept> kept_;
};
