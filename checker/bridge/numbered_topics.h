#pragma once
// The root paths of a bridge to many forums: every forum's topics under the numbers the bridge
// gives them, and a topic's pasted address turned into its number, the forum it is on added to
// bridge.conf (its engine found first) when it is new.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "checker/bridge/bridge_forums.h"
#include "checker/bridge/bridge_server.h"
#include "checker/bridge/topic_numbers.h"

struct NumberedTopicsOptions {
  std::string configFile;
  double requestsPerSecond = 1;
  int timeoutSeconds = 20;
  // How long an address waits for a new forum's engine to be found; the search goes on after.
  std::chrono::milliseconds searchWait{15000};
  int retryAfterSeconds = 30;                    // announced when the wait was not enough
  size_t mostForums = 256;                       // in bridge.conf, beyond which no forum is added
  size_t mostSearches = 4;                       // engine searches at once
  std::function<void(const std::string&)> tell;  // must be set
};

// The answer to a request that names a topic's address.
struct Resolved {
  int status = 200;
  std::string body;     // the number, or why not
  std::string refusal;  // the refusal's code; empty when the body is the number
  int retryAfterSeconds = 0;
};

// The bridge's topic numbers: "topic-numbers" in the folder of bridge.conf.
std::string TopicNumbersFileFor(const std::string& configFile);

class NumberedTopics final {
 public:
  NumberedTopics(BridgeForums& forums, NumberedTopicsOptions options);
  ~NumberedTopics();  // after Stop, waits for the searches to end
  NumberedTopics(const NumberedTopics&) = delete;
  NumberedTopics& operator=(const NumberedTopics&) = delete;

  NumberedTopic Find(uint32_t number);
  Resolved Resolve(const std::string& address);
  // Both, for BridgeServer::ServeAtRoot.
  RootTopics Root();
  // Ends the engine searches; waiting addresses are answered at once.
  void Stop();

 private:
  struct Search;
  struct Found;

  // The forum on the bridge an address names a topic of, and the topic's id there.
  Resolved Locate(const std::string& address, Found& found);
  // The engine of a forum not served yet, found within the wait.
  Resolved FindEngine(Found& found);
  Resolved Number(const Found& found);

  BridgeForums& forums_;
  NumberedTopicsOptions options_;
  TopicNumbers numbers_;
  std::mutex lock_;
  std::condition_variable searched_;
  bool stopping_ = false;
  std::map<std::string, std::shared_ptr<Search>> searches_;  // by forum key
};
