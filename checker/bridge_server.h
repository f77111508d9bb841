#pragma once
// temoscope-checker as a bridge to a forum engine: answers the program's title and count
// requests from the engine's public read interface, and sends a click on a topic to the
// engine's page of that topic.
#include <string>
#include <string_view>

#include "checker/checker_server.h"
#include "checker/engine_topics.h"
#include "checker/http_service.h"

class BridgeServer final {
 public:
  // `options` gives the names the program asks with, the host and the port; its topics file is
  // not used.
  BridgeServer(CheckerOptions options, EngineTopics::Fetch fetch, BridgeOptions bridge);
  ~BridgeServer();
  BridgeServer(const BridgeServer&) = delete;
  BridgeServer& operator=(const BridgeServer&) = delete;

  void Start() { http_.Start(); }
  // For good: waiting requests are answered at once, and the server's threads end.
  void Stop() {
    topics_.Stop();
    http_.Stop();
  }
  int Port() const { return http_.Port(); }
  std::string BaseUrl() const { return http_.BaseUrl(); }

 private:
  void AnswerChecker(const httplib::Request& request, httplib::Response& response);
  void AnswerForum(const httplib::Request& request, httplib::Response& response);

  CheckerOptions options_;
  EngineTopics topics_;
  HttpService http_;
};

// The title as the checker answers it: Windows-1251, control characters as spaces, at most
// 254 bytes, as the program's record holds.
std::string TitleAnswer(std::string_view titleUtf8);
