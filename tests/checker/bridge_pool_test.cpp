// The bridge's shared work under load, over real sockets: new topic numbers asked from every side
// leave the user's own topic its refreshes, forums of one host share its pace and its hold-offs,
// and a long list of forums costs no thread of its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "checker/bridge/bridge_config.h"
#include "checker/bridge/bridge_forums.h"
#include "checker/bridge/engine_fetch.h"
#include "checker/fake_engine.h"
#include "checker/raw_client.h"
#include "listener/local_servers.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

size_t ThreadsOfThisProcess() {
  size_t count = 0;
  for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    ++count;
  }
  return count;
}

std::string CountRequest(const std::string& path, int id) {
  return "GET " + path + "/forums/post_test.php?post_id=" + std::to_string(id) +
         "&how_many HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
}

// Six local clients, each asking topic numbers nobody asked before, one after another, as fast
// as the bridge answers.
TEST(BridgePool, NewTopicNumbersLeaveTheKnownTopicItsShareOfTheRate) {
  FakeEngine engine;
  engine.Set("/t/1.json", Status(200, R"({"title":"Mine","posts_count":3})"));
  BridgeServer server(
      ServedChecker{}, [](const std::string& url) { return FetchFromEngine(url, FetchLimits{2}); },
      BridgeOptions{EngineByName("discourse"), {engine.Forum()}, 0, 20, 2, 15, 0});
  server.Start();
  ASSERT_EQ(StatusFor(server.Port(), CountRequest("", 1)), 200);
  std::atomic<bool> done{false};
  std::atomic<int> next{1000};
  std::vector<std::thread> clients;
  for (int i = 0; i < 6; ++i) {
    clients.emplace_back([&] {
      while (!done) StatusFor(server.Port(), CountRequest("", next++));
    });
  }
  // Asked meanwhile as the program does, which queues its refresh each time.
  const auto until = Clock::now() + 3s;
  while (Clock::now() < until) {
    EXPECT_EQ(StatusFor(server.Port(), CountRequest("", 1)), 200);
    std::this_thread::sleep_for(100ms);
  }
  const int refreshes = engine.Hits("/t/1.json") - 1;
  done = true;
  server.Stop();
  for (auto& client : clients) client.join();
  // 60 slots in 3 s at 20 a second: the known topic has every other one it waits for.
  EXPECT_GE(refreshes, 10);
  EXPECT_GT(next - 1000, 20);  // the new numbers were asked too
}

// bridge.conf in a temporary folder, served at `rate` engine requests a second.
class BridgePoolForumsTest : public testing::Test {
 protected:
  void Start(const std::string& text, double rate) {
    WriteBytes(config, text);
    forums = std::make_unique<BridgeForums>(BridgeForumsOptions{
        .configFile = config,
        .cacheSeconds = 3600,
        .requestsPerSecond = rate,
        .timeoutSeconds = 2,
        .tell = [](const std::string&) {},
    });
    server = std::make_unique<BridgeServer>(
        ServedChecker{}, [this](const std::string& path) { return forums->Find(path); });
    server->Start();
  }
  int Status(const std::string& path, int id) {
    return StatusFor(server->Port(), CountRequest(ForumPath(engine.Forum()) + path, id));
  }

  FakeEngine engine;
  TempDir folder;
  std::string config = folder.File("bridge.conf");
  std::unique_ptr<BridgeForums> forums;
  std::unique_ptr<BridgeServer> server;
};

// Forums of one host, none with its engine named: the searches for their engines together keep
// to the host's rate.
TEST_F(BridgePoolForumsTest, ForumsOfOneHostKeepToOneRateTogether) {
  std::string text;
  for (int i = 0; i < 30; ++i) text += engine.Forum() + "/f" + std::to_string(i) + "\n";
  const auto start = Clock::now();
  Start(text, 5);
  std::this_thread::sleep_for(1500ms);
  const size_t asked = engine.UserAgents().size();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  EXPECT_LE(asked, static_cast<size_t>(seconds * 5) + 1);
  EXPECT_GE(asked, 3u);
}

TEST_F(BridgePoolForumsTest, AHostsRetryAfterHoldsOffEachOfItsForums) {
  FakeReply busy = ::Status(429, "{}");
  busy.headers["Retry-After"] = "3600";
  engine.Set("/a/t/1.json", busy);
  engine.Set("/b/t/1.json", ::Status(200, R"({"title":"B","posts_count":1})"));
  Start(engine.Forum() + "/a discourse\n" + engine.Forum() + "/b discourse\n", 1000);
  EXPECT_EQ(Status("/a", 1), 503);
  EXPECT_EQ(Status("/b", 1), 503);
  EXPECT_EQ(engine.Hits("/b/t/1.json"), 0);
}

// Forums with their engines named and forums still to search: none of them a thread.
TEST_F(BridgePoolForumsTest, ThreadsStayFewWhateverTheFileLists) {
  const size_t before = ThreadsOfThisProcess();
  std::string text;
  for (int i = 0; i < 300; ++i) {
    text += "http://127.0.0.1:9/named" + std::to_string(i) + " discourse\n";
    text += "http://127.0.0.1:9/found" + std::to_string(i) + "\n";
  }
  Start(text, 1);
  std::this_thread::sleep_for(200ms);
  EXPECT_LT(ThreadsOfThisProcess() - before, 32u);
  // Still served: its forum cannot be reached, and says so.
  EXPECT_EQ(StatusFor(server->Port(), CountRequest(ForumPath("http://127.0.0.1:9/named1"), 1)),
            502);
}

}  // namespace
