/*
 * Serves topics from a text file over HTTP: a title or a reply count for the checker, and a page
 * for a forum address. Both handlers go through FindTopic, which takes tableLock_, picks up
 * changes to the file and returns a copy, so answers are built without the lock. Start binds the
 * port in the caller's thread and runs the accept loop in another; Stop ends that loop and joins
 * it.
 */
#include "checker/checker_server.h"

#include <httplib.h>

#include <charconv>
#include <chrono>
#include <stdexcept>
#include <string_view>

#include "checker/forum_page.h"
#include "text/cp1251.h"
#include "text/whole_number.h"

namespace {

constexpr char kContentType[] = "text/plain; charset=windows-1251";
constexpr char kHtmlType[] = "text/html; charset=windows-1251";
// Kept-alive connections serve a whole listener pass, however many topics it watches.
constexpr size_t kRequestsPerConnection = 100000;

// Gives 0 unless the whole text is a number that fits: "30" is 30, while "30x", an empty text and
// "99999999999" are 0. A minus sign is read, so "-5" stays -5.
int32_t StartValue(const std::string& text) {
  int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

// cpp-httplib takes routes as regular expressions; ours are plain paths.
std::string ExactRoute(const std::string& path) {
  std::string pattern;
  for (const char c : path) {
    // Turns "/view.php" into "/view\.php"; unescaped, the dot would match any character and other
    // paths would be answered too.
    if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) pattern += '\\';
    pattern += c;
  }
  return pattern;
}

}  // namespace

CheckerServer::CheckerServer(CheckerOptions options)
    : options_(std::move(options)),
      server_(std::make_unique<httplib::Server>()),
      file_(options_.topicsFile) {
  // Not caught here as it is in RefreshTable: there is no earlier table to go on serving, so a
  // TopicsFileError ends the construction.
  file_.ReloadIfChanged(table_);
  server_->set_tcp_nodelay(true);
  server_->set_keep_alive_max_count(kRequestsPerConnection);
  server_->set_pre_routing_handler([this](const httplib::Request&, httplib::Response&) {
    ++requests_;
    // Unhandled passes the request on to the routes; this handler only counts, and so also counts
    // requests that no route matches.
    return httplib::Server::HandlerResponse::Unhandled;
  });
  server_->Get(ExactRoute(options_.checkerPath),
               [this](const httplib::Request& request, httplib::Response& response) {
                 AnswerChecker(request, response);
               });
  server_->Get(ExactRoute(options_.forumPath),
               [this](const httplib::Request& request, httplib::Response& response) {
                 AnswerForum(request, response);
               });
  if (options_.log) {
    server_->set_logger([this](const httplib::Request& request, const httplib::Response& response) {
      options_.log(request.method + " " + request.target + " " + std::to_string(response.status));
    });
  }
}

CheckerServer::~CheckerServer() {
  // The handlers use this object from the server's thread, and destroying a std::thread that was
  // not joined ends the program.
  Stop();
}

void CheckerServer::Start() {
  // With port 0 the system picks one, and port_ keeps the real number. Both ways of binding give
  // -1 on failure, which is thrown to the caller before a thread exists.
  port_ = options_.port == 0
              ? server_->bind_to_any_port(options_.host)
              : (server_->bind_to_port(options_.host, options_.port) ? options_.port : -1);
  if (port_ < 0) {
    throw std::runtime_error("cannot listen on " + options_.host + ":" +
                             std::to_string(options_.port));
  }
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // stop() does nothing until the accept loop runs, so Stop() must not come before that.
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void CheckerServer::Stop() {
  // Makes a second Stop, or one without a Start, do nothing.
  if (!thread_.joinable()) return;
  server_->stop();
  thread_.join();
}

std::string CheckerServer::BaseUrl() const {
  return "http://" + options_.host + ":" + std::to_string(port_);
}

// The caller holds tableLock_, since a reload changes the table.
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
  // The :: reaches the free function, whose name this method hides. The file is looked at first,
  // so the change is made to the newest table.
  return ::SimulateTick(table_, random);
}

std::optional<Topic> CheckerServer::FindTopic(const std::string& id) {
  const auto number = ParseTopicId(id);
  if (!number) return std::nullopt;
  std::lock_guard lock(tableLock_);
  RefreshTable();
  const auto found = table_.find(*number);
  // A topic marked gone is answered just like one that was never listed.
  if (found == table_.end() || found->second.gone) return std::nullopt;
  return found->second;
}

void CheckerServer::AnswerChecker(const httplib::Request& request, httplib::Response& response) {
  const auto topic = FindTopic(request.get_param_value(options_.postVar));
  // A request with both keys gets the title. An unknown topic has an empty title and a count of
  // -1, both with status 200.
  if (request.has_param(options_.nameKey)) {
    response.set_content(topic ? Utf8ToCp1251(topic->title) : std::string(), kContentType);
  } else if (request.has_param(options_.repliesKey)) {
    response.set_content(topic ? topic->countBody : std::string("-1"), kContentType);
  } else {
    response.status = 400;
    response.set_content("ask for " + options_.nameKey + " or " + options_.repliesKey,
                         kContentType);
  }
}

void CheckerServer::AnswerForum(const httplib::Request& request, httplib::Response& response) {
  const std::string id = request.get_param_value(options_.topicVar);
  const auto topic = FindTopic(id);
  // A page needs a real count, so a countBody that is no whole number, or is negative, gives 404
  // here, although AnswerChecker sends the same text as it stands.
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
  for (const std::string* var : {&options_.forumVar, &options_.sessionVar}) {
    if (request.has_param(*var)) {
      page.topicAddress += "&" + *var + "=" + request.get_param_value(*var);
    }
  }
  response.set_content(Utf8ToCp1251(RenderForumPage(page)), kHtmlType);
}
