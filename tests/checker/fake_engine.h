#pragma once
// A forum engine on 127.0.0.1 that answers each request target ("/t/1.json",
// "/viewtopic.php?t=1") with what the test set for it, and 404 otherwise.
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "checker/bridge/bridge_server.h"
#include "checker/engines/engine_list.h"
#include "listener/local_servers.h"

struct FakeReply {
  int status = 200;
  std::string body;
  std::string contentType = "application/json; charset=utf-8";
  std::map<std::string, std::string> headers;
  enum class Way { kWhole, kHang, kDrip } way = Way::kWhole;
};

class FakeEngine final {
 public:
  FakeEngine();
  ~FakeEngine();  // releases hanging and dripping answers first

  void Set(const std::string& target, FakeReply reply);
  // The forum's address, without a trailing "/".
  std::string Forum() const { return server_.Url(""); }
  int Hits(const std::string& target);
  std::vector<std::string> UserAgents();

 private:
  void Answer(const httplib::Request& request, httplib::Response& response);
  // Whether the fake is being stopped, after waiting for that at most `pause`.
  bool Stopping(std::chrono::milliseconds pause);

  std::mutex lock_;
  std::condition_variable stopped_;
  bool stopping_ = false;
  std::map<std::string, FakeReply> replies_;
  std::map<std::string, int> hits_;
  std::vector<std::string> userAgents_;
  LocalHttpServer server_;  // last: stops before the rest goes
};

// A fixture file's bytes.
std::string Fixture(const std::string& name);

// The bridge to one engine, with no answer kept, no listing read, no pacing to speak of and a
// one-second timeout, and a client asking it as the program does.
struct TestBridge {
  TestBridge(const ForumEngine* engine, const std::string& forum, const std::string& topicUrl = {});
  TestBridge(const ForumEngine* engine, ForumSite site);
  httplib::Result Title(int id);
  httplib::Result Count(int id);
  // The answers to both questions for `id`, as "200:body|200:body"; a failure shows its status
  // alone, as its body is only for people.
  std::string Both(int id);
  // The Location header as sent: httplib's client decodes it, a browser does not.
  std::string SentLocation(const std::string& target);

  BridgeServer server;
  httplib::Client client;
};

FakeReply Status(int status, std::string body = "{}");
