#pragma once
// Which engine a forum runs, told from its front page and then from the engines' well-known
// interface addresses, asked as politely as the bridge asks for topics.
#include <atomic>
#include <string>

#include "checker/bridge/engine_topics.h"

struct EngineDetection {
  const ForumEngine* engine = nullptr;  // the engine found
  // When none is found: the forum could not be asked (worth another try later), or it answered
  // and no engine recognised it.
  bool outage = false;
  std::string problem;
};

// At most `requestsPerSecond` requests, redirects followed only within the forum. `stop`, when
// set, ends the waits between requests (the fetch itself is expected to watch it too).
EngineDetection DetectEngine(const std::string& forum, const EngineTopics::Fetch& fetch,
                             double requestsPerSecond, const std::atomic<bool>* stop = nullptr);
