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

// A topic the root paths name by the number the bridge gave it: its forum and its id there. No
// topics in the forum: it cannot be asked, and `unavailable` says why.
struct NumberedTopic {
  ServedForum forum;
  uint32_t id = 0;
};
// The root paths of a bridge to many forums: every forum's topics by their numbers, and a topic's
// address given its number.
struct RootTopics {
  std::function<NumberedTopic(uint32_t number)> find;
  HttpHandler resolve;  // a checker request that names the address (kAddressKey)
};
inline constexpr char kAddressKey[] = "address";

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

  // Before Start: the root paths serve the topics of every forum by number.
  void ServeAtRoot(RootTopics root) { root_ = std::move(root); }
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
  struct Asked {
    std::shared_ptr<EngineTopics> topics;
    std::optional<uint32_t> id;  // none: the request names no topic any forum could have
  };
  // The forum the request's path names, or the forum of the number at the root; none, with the
  // response set, when it cannot be asked.
  std::optional<Asked> AskedFor(const httplib::Request& request, httplib::Response& response,
                                const std::string& idVar);

  ServedChecker options_;
  std::shared_ptr<EngineTopics> single_;  // the one forum, when it is one
  FindForum forums_;
  RootTopics root_;
  HttpService http_;
};
