/*
 * Runs a web server inside the test that answers GET requests from a table of prepared replies,
 * and sets up a bridge that fetches from such a server. Tests fill the table and read the counts
 * while requests are being answered, so one lock guards both. The same lock guards the stop flag,
 * which ends replies that would otherwise hang or drip on. The bridge is asked through an HTTP
 * client, or over a plain socket where a header must be seen exactly as sent.
 */
#include "checker/fake_engine.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "checker/bridge/engine_fetch.h"
#include "support/temp_dir.h"

namespace {

constexpr std::chrono::milliseconds kDripPause{100};

}  // namespace

std::string Fixture(const std::string& name) {
  return ReadBytes(TEMOSCOPE_SOURCE_DIR "/tests/checker/fixtures/" + name);
}

FakeEngine::FakeEngine() {
  server_.server().Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
    Answer(request, response);
  });
  server_.Start();
}

FakeEngine::~FakeEngine() {
  std::lock_guard guard(lock_);
  // Set under the lock, so an answer that has just found the flag false cannot miss the wake-up
  // before it starts waiting.
  stopping_ = true;
  stopped_.notify_all();
}

void FakeEngine::Set(const std::string& target, FakeReply reply) {
  std::lock_guard guard(lock_);
  replies_[target] = std::move(reply);
}

int FakeEngine::Hits(const std::string& target) {
  std::lock_guard guard(lock_);
  // A target nobody asked for gets an entry of 0. Targets answered with 404 are counted too, as
  // Answer counts before it looks for a reply.
  return hits_[target];
}

std::vector<std::string> FakeEngine::UserAgents() {
  std::lock_guard guard(lock_);
  return userAgents_;
}

bool FakeEngine::Stopping(std::chrono::milliseconds pause) {
  std::unique_lock guard(lock_);
  // Gives the flag's value when the wait ends, so a chance wake-up does not pass for a stop.
  return stopped_.wait_for(guard, pause, [this] { return stopping_; });
}

void FakeEngine::Answer(const httplib::Request& request, httplib::Response& response) {
  FakeReply reply;
  {
    std::lock_guard guard(lock_);
    ++hits_[request.target];
    userAgents_.push_back(request.get_header_value("User-Agent"));
    const auto found = replies_.find(request.target);
    if (found == replies_.end()) {
      response.status = 404;
      response.set_content("Not Found", "text/plain");
      return;
    }
    // Copied so that the lock can go before the reply is sent: Stopping takes the same lock, and
    // Set may replace the entry meanwhile.
    reply = found->second;
  }
  response.status = reply.status;
  for (const auto& [name, value] : reply.headers) response.set_header(name, value);
  switch (reply.way) {
    case FakeReply::Way::kWhole:
      response.set_content(reply.body, reply.contentType);
      break;
    case FakeReply::Way::kHang:
      while (!Stopping(std::chrono::hours(1))) {
      }
      break;
    case FakeReply::Way::kDrip:
      response.set_chunked_content_provider(reply.contentType,
                                            [this](size_t, httplib::DataSink& sink) {
                                              // Called again until it gives false. One space every
                                              // 100 ms keeps bytes coming, so a timeout that
                                              // counts only silence never runs out.
                                              return !Stopping(kDripPause) && sink.write(" ", 1);
                                            });
      break;
  }
}

namespace {

// The address of `server`, which listens from now on.
std::string StartedAt(BridgeServer& server) {
  server.Start();
  return server.BaseUrl();
}

}  // namespace

FakeReply Status(int status, std::string body) {
  FakeReply reply;
  reply.status = status;
  reply.body = std::move(body);
  return reply;
}

TestBridge::TestBridge(const ForumEngine* engine, const std::string& forum,
                       const std::string& topicUrl)
    : TestBridge(engine, ForumSite{forum, topicUrl}) {}

// Members are built in the order they are declared, so the server exists before the client's
// initialiser starts it and takes its address.
TestBridge::TestBridge(const ForumEngine* engine, ForumSite site)
    : server(
          ServedChecker{},
          [](const std::string& url) { return FetchFromEngine(url, FetchLimits{1}); },
          BridgeOptions{engine, std::move(site), 0, 1000, 1, 15, 0}),
      client(StartedAt(server)) {}

httplib::Result TestBridge::Title(int id) {
  return client.Get("/forums/post_test.php?post_id=" + std::to_string(id) + "&name");
}

httplib::Result TestBridge::Count(int id) {
  return client.Get("/forums/post_test.php?post_id=" + std::to_string(id) + "&how_many");
}

namespace {

std::string Shown(const httplib::Result& result) {
  if (!result) return "no connection";
  const std::string status = std::to_string(result->status);
  return result->status == 200 ? status + ":" + result->body : status;
}

}  // namespace

std::string TestBridge::Both(int id) {
  return Shown(Title(id)) + "|" + Shown(Count(id));
}

std::string TestBridge::SentLocation(const std::string& target) {
  const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(server.Port()));
  if (connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return {};
  SendAll(socket, "GET " + target + " HTTP/1.0\r\n\r\n");
  const std::string head = ReadRequestHead(socket);
  close(socket);
  const auto start = head.find("\r\nLocation: ");
  if (start == std::string::npos) return {};
  // 12 is the length of the text searched for, line end included. In "HTTP/1.1 302
  // Found\r\nLocation: /x\r\n" the match is at 18, the value starts at 30 and the next line end is
  // at 32, which leaves "/x".
  const auto value = start + 12;
  return head.substr(value, head.find("\r\n", value) - value);
}
