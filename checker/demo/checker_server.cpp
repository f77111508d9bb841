/*
 * Serves two GET paths from one table of topics: the checker path answers with a bare title or
 * count, the forum path with an HTML page. Both handlers go through FindTopic, which takes the
 * lock, picks up a changed topics file and returns a copy, so a page is rendered with the lock
 * already released. Simulation ticks change the same table under the same lock.
 */
#include "checker/demo/checker_server.h"

#include <httplib.h>

#include <functional>

#include "checker/demo/forum_page.h"
#include "checker/protocol/checker_protocol.h"
#include "text/cp1251.h"
#include "text/whole_number.h"

namespace {

constexpr char kHtmlType[] = "text/html; charset=windows-1251";

// A start that is absent or does not read as a number becomes 0, which shows the first page.
int32_t StartValue(const std::string& text) {
  return ReadDecimal<int32_t>(text).value_or(0);
}

}  // namespace

CheckerServer::CheckerServer(CheckerOptions options)
    : options_(std::move(options)),
      http_(options_.host, options_.port, options_.log),
      file_(options_.topicsFile) {
  // Called directly rather than through RefreshTable, so that a bad file at startup throws out of
  // the constructor. No lock is needed yet, as nothing is served before Start.
  file_.ReloadIfChanged(table_);
  http_.Get(options_.checkerPath, std::bind_front(&CheckerServer::AnswerChecker, this));
  http_.Get(options_.forumPath, std::bind_front(&CheckerServer::AnswerForum, this));
}

// Stopped before the table goes, since the server's threads read it.
CheckerServer::~CheckerServer() {
  Stop();
}

// The caller must hold tableLock_, because a reload replaces the table and the file's remembered
// stamp. Only TopicsFileError is caught here.
void CheckerServer::RefreshTable() {
  try {
    file_.ReloadIfChanged(table_);
  } catch (const TopicsFileError& error) {
    // Caught half-written, or broken by hand: keep serving what was read last.
    if (options_.log) options_.log(std::string("topics file not reloaded: ") + error.what());
  }
}

TopicTable CheckerServer::Topics() {
  std::lock_guard lock(tableLock_);
  RefreshTable();
  return table_;
}

std::string CheckerServer::SimulateTick(std::mt19937& random) {
  std::lock_guard lock(tableLock_);
  RefreshTable();
  // The leading :: picks the free function; inside the class the plain name would find this
  // member.
  return ::SimulateTick(table_, random);
}

std::optional<Topic> CheckerServer::FindTopic(const std::string& id) {
  const auto number = ParseTopicId(id);
  if (!number) return std::nullopt;
  std::lock_guard lock(tableLock_);
  RefreshTable();
  const auto found = table_.find(*number);
  // A topic taken away by the simulation stays in the table but answers exactly like an unknown
  // id.
  if (found == table_.end() || found->second.gone) return std::nullopt;
  return found->second;
}

void CheckerServer::AnswerChecker(const httplib::Request& request, httplib::Response& response) {
  const auto topic = FindTopic(request.get_param_value(options_.postVar));
  // The name key wins when a request carries both keys. An unknown topic gives an empty title
  // here, but kNoTopicCount when the count is asked for.
  if (request.has_param(options_.nameKey)) {
    response.set_content(topic ? Utf8ToCp1251(topic->title) : std::string(), kCheckerAnswerType);
  } else if (request.has_param(options_.repliesKey)) {
    response.set_content(topic ? topic->countBody : std::string(kNoTopicCount), kCheckerAnswerType);
  } else {
    response.status = 400;
    response.set_content(UnaskedAnswer(options_), kCheckerAnswerType);
  }
}

void CheckerServer::AnswerForum(const httplib::Request& request, httplib::Response& response) {
  const std::string id = request.get_param_value(options_.topicVar);
  const auto topic = FindTopic(id);
  // A page needs a real number of replies, so a topic whose count body is "-1" gets the 404 page
  // although the checker path still serves that body as it stands.
  const auto replies = topic ? ReadWholeNumber(topic->countBody) : std::nullopt;
  if (!replies || *replies < 0) {
    response.status = 404;
    response.set_content(Utf8ToCp1251(RenderMissingTopicPage()), kHtmlType);
    return;
  }
  ForumPage page;
  page.titleUtf8 = topic->title;
  page.replies = *replies;
  page.start = StartValue(request.get_param_value(options_.startVar));
  page.startVar = options_.startVar;
  page.topicAddress = options_.forumPath + "?" + options_.topicVar + "=" + id;
  // Forum and session pairs are carried into the address so that the page links keep them. The
  // start pair is left out, since each link adds its own.
  for (const std::string* var : {&options_.forumVar, &options_.sessionVar}) {
    if (request.has_param(*var)) {
      page.topicAddress += "&" + *var + "=" + request.get_param_value(*var);
    }
  }
  response.set_content(Utf8ToCp1251(RenderForumPage(page)), kHtmlType);
}
