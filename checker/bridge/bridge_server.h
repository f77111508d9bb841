#pragma once
// temoscope-checker as a bridge to a forum engine: answers the program's title and count
// requests from the engine's public read interface, and sends a click on a topic to the
// engine's page of that topic.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "checker/bridge/engine_topics.h"
#include "checker/http/http_service.h"
#include "checker/protocol/served_checker.h"

// What a bridge serves under a path: a forum's topics, or why it cannot serve them yet.
struct ServedForum {
  std::shared_ptr<EngineTopics> topics;
  TopicAnswer unavailable;  // when there are no topics
};
// The forum served under a path ("" for the root paths); none where no forum is.
using FindForum = std::function<std::optional<ServedForum>(const std::string& path)>;

class BridgeServer final {
 public:
  // One forum, at the root paths. `options` gives the names the program asks with, the host and
  // the port.
  BridgeServer(ServedChecker options, EngineTopics::Fetch fetch, BridgeOptions bridge);
  // Each forum under a path of its own, in front of the checker's and the forum pages' paths.
  BridgeServer(ServedChecker options, FindForum forums);
  ~BridgeServer();
  BridgeServer(const BridgeServer&) = delete;
  BridgeServer& operator=(const BridgeServer&) = delete;

  void Start() { http_.Start(); }
  // For good: waiting requests are answered at once, and the server's threads end.
  void Stop() {
    if (single_) single_->Stop();
    http_.Stop();
  }
  int Port() const { return http_.Port(); }
  std::string BaseUrl() const { return http_.BaseUrl(); }

 private:
  void AnswerChecker(const httplib::Request& request, httplib::Response& response);
  void AnswerForum(const httplib::Request& request, httplib::Response& response);
  // The forum the request's path names; none, with the response set, when it cannot be asked.
  std::shared_ptr<EngineTopics> TopicsFor(const httplib::Request& request,
                                          httplib::Response& response);

  ServedChecker options_;
  std::shared_ptr<EngineTopics> single_;  // the one forum, when it is one
  FindForum forums_;
  HttpService http_;
};
