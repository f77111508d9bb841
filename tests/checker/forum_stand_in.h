#pragma once
// A forum engine answered in-process, for EngineTopics driven without a server: an answer for
// each address, every request noted, and the bridge's topics reading its listing every second.
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "checker/bridge/engine_topics.h"

// Seconds since 1970, as a forum's listing dates its topics.
int64_t Now();

EngineReply Reply(long status, std::string body);

// The forum: an answer for each address, 404 for the rest.
class Forum {
 public:
  using Clock = std::chrono::steady_clock;

  EngineReply Fetch(const std::string& url);
  void Set(const std::string& url, EngineReply reply);
  int Asked(const std::string& url);
  // When each address starting with `prefix` was asked.
  std::vector<Clock::time_point> TimesOf(const std::string& prefix);
  // Waits until `url` was asked `count` times, at most `patience`.
  bool WaitFor(const std::string& url, int count,
               Clock::duration patience = std::chrono::seconds(5));

 private:
  struct Request {
    std::string url;
    Clock::time_point at;
  };
  std::mutex lock_;
  std::map<std::string, EngineReply> replies_;
  std::vector<Request> asked_;
};

// The topics of `engine` at `site`, asked of `forum` at up to 1000 requests a second, the listing
// read every `listing` seconds and answers kept `cache` seconds. `forum` outlives them.
std::unique_ptr<EngineTopics> ListingTopics(const ForumEngine& engine, const ForumSite& site,
                                            Forum& forum, int cache, int recheck = 3600,
                                            int listing = 1);
// The same with `ids` read once each, and the listing's first page read once after that.
std::unique_ptr<EngineTopics> Watching(const ForumEngine& engine, const ForumSite& site,
                                       Forum& forum, const std::vector<uint32_t>& ids, int cache);
// Asks for the topics as the program does, every `every`, for `span`.
void AskFor(EngineTopics& topics, const std::vector<uint32_t>& ids, Forum::Clock::duration span,
            Forum::Clock::duration every = std::chrono::milliseconds(200));
