/*
 * Answers the checker's questions about topics and redirects a reader's click to the topic's page
 * on its forum. Both handlers first go through AskedFor, which turns the request's path and id
 * into a forum's topics, or writes the failure itself. The checker's answer then comes from Get,
 * while a click uses only what Known already holds. A bridge for one forum and a bridge for many
 * differ just in the function that finds a forum by its path.
 */
#include "checker/bridge/bridge_server.h"

#include <httplib.h>

#include <algorithm>
#include <functional>

#include "checker/protocol/checker_protocol.h"
#include "text/whole_number.h"

namespace {

// The post a page should show: the one after reply `st`, as the program counts replies.
int64_t PostAfter(const std::string& text) {
  // Replies count from 0 for the opening post and posts from 1, so reply 40 is post 41; a missing,
  // unreadable or negative number shows post 1.
  const std::optional<int64_t> start = ReadDecimal<int64_t>(text);
  if (!start || *start < 0) return 1;
  // Capped before the 1 is added, so the largest 64-bit number cannot overflow.
  return std::min<int64_t>(*start, INT32_MAX) + 1;
}

void Fail(const TopicAnswer& answer, httplib::Response& response) {
  response.status = answer.failureStatus;
  // Zero means that trying again later is not promised to help, and the header is left out.
  if (answer.retryAfterSeconds > 0) {
    response.set_header("Retry-After", std::to_string(answer.retryAfterSeconds));
  }
  response.set_content(answer.state.problem + "\n", kCheckerAnswerType);
}

}  // namespace

// Delegates with an empty finder and sets the real one in the body, where the log is read from
// options_ because the parameter has been moved from. The finder knows only the empty path, so
// other paths get a 404.
BridgeServer::BridgeServer(ServedChecker options, EngineTopics::Fetch fetch, BridgeOptions bridge)
    : BridgeServer(std::move(options), FindForum()) {
  single_ = std::make_shared<EngineTopics>(std::move(bridge), std::move(fetch), options_.log);
  forums_ = [topics = single_](const std::string& path) -> std::optional<ServedForum> {
    if (!path.empty()) return std::nullopt;
    return ServedForum{topics, {}};
  };
}

BridgeServer::BridgeServer(ServedChecker options, FindForum forums)
    : options_(std::move(options)),
      forums_(std::move(forums)),
      http_(options_.host, options_.port, options_.log) {
  http_.GetUnder(options_.checkerPath, std::bind_front(&BridgeServer::AnswerChecker, this));
  http_.GetUnder(options_.forumPath, std::bind_front(&BridgeServer::AnswerForum, this));
}

// Stopped before the topics go, since the server's threads use them.
BridgeServer::~BridgeServer() {
  Stop();
}

// Returns nothing once it has written the response itself, and the caller must then leave it
// alone. At the root of a bridge for many forums a missing id gives null topics, so callers must
// check the id before they use the topics.
std::optional<BridgeServer::Asked> BridgeServer::AskedFor(const httplib::Request& request,
                                                          httplib::Response& response,
                                                          const std::string& idVar) {
  const std::string path = request.matches[1].str();
  const auto id = ParseTopicId(request.get_param_value(idVar));
  std::optional<ServedForum> forum;
  Asked asked{nullptr, id};
  if (root_.find && path.empty()) {
    if (!id) return asked;
    // At the root the id is the bridge's own number for a topic; it is exchanged for the forum and
    // that forum's id.
    const NumberedTopic numbered = root_.find(*id);
    forum = numbered.forum;
    asked.id = numbered.id;
  } else {
    forum = forums_(path);
  }
  if (!forum) {
    response.status = 404;
    response.set_content("no forum is served at this path\n", kCheckerAnswerType);
    return std::nullopt;
  }
  // The forum is listed but has no topics to ask, as while its engine is being searched for.
  if (!forum->topics) {
    Fail(forum->unavailable, response);
    return std::nullopt;
  }
  asked.topics = forum->topics;
  return asked;
}

void BridgeServer::AnswerChecker(const httplib::Request& request, httplib::Response& response) {
  if (root_.resolve && request.matches[1].str().empty() && request.has_param(kAddressKey)) {
    root_.resolve(request, response);
    return;
  }
  const auto asked = AskedFor(request, response, options_.postVar);
  if (!asked) return;
  const bool title = request.has_param(options_.nameKey);
  if (!title && !request.has_param(options_.repliesKey)) {
    response.status = 400;
    response.set_content(UnaskedAnswer(options_), kCheckerAnswerType);
    return;
  }
  // An id no forum could have names no topic.
  TopicAnswer answer;
  answer.state.kind = TopicKind::kMissing;
  if (asked->id) answer = asked->topics->Get(*asked->id);
  const TopicState& state = answer.state;
  // A failure keeps its own status, so an outage is not taken for a missing topic, which is a
  // normal answer with an empty title or kNoTopicCount.
  if (state.kind == TopicKind::kFailed) {
    Fail(answer, response);
  } else if (title) {
    response.set_content(state.kind == TopicKind::kFound ? TitleAnswer(state.facts.titleUtf8) : "",
                         kCheckerAnswerType);
  } else {
    response.set_content(
        state.kind == TopicKind::kFound ? std::to_string(state.facts.replies) : kNoTopicCount,
        kCheckerAnswerType);
  }
}

void BridgeServer::AnswerForum(const httplib::Request& request, httplib::Response& response) {
  const auto asked = AskedFor(request, response, options_.topicVar);
  if (!asked) return;
  // Has to come before the topics are used, as they may be null without an id.
  if (!asked->id) {
    response.status = 404;
    response.set_content("no such topic\n", kCheckerAnswerType);
    return;
  }
  const auto& topics = asked->topics;
  const uint32_t id = *asked->id;
  const BridgeOptions& bridge = topics->Options();
  std::string slug;
  // Engines that name their pages by the topic's data find the page from the id alone too, by a
  // redirect of their own, so a click never waits for the engine.
  if (const auto known = topics->Known(id); known && known->kind == TopicKind::kFound) {
    slug = known->facts.slug;
  }
  const int64_t post = PostAfter(request.get_param_value(options_.startVar));
  // A temporary redirect, because the target depends on the start value and on the slug known at
  // the moment.
  response.set_redirect(TopicPageUrl(*bridge.engine, bridge.site, id, slug, post), 302);
}
