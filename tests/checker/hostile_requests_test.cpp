// The checker's HTTP service among hostile neighbours: web pages the user visits, and local
// programs sending what no HTTP client sends. Both servers run on it: the demo and the bridge.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "checker/demo/checker_server.h"
#include "checker/fake_engine.h"
#include "checker/raw_client.h"
#include "listener/local_servers.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;

// The most a request line or a header block may take, line ends included.
constexpr size_t kHeadLimit = 8192;

class HostileRequestsTest : public testing::Test {
 protected:
  HostileRequestsTest() {
    engine.Set("/t/1.json", Status(200, R"({"title":"Mine","posts_count":3})"));
    WriteBytes(topics, "1001\t17\tDemo topic\n");
    CheckerOptions options;
    options.topicsFile = topics;
    demo = std::make_unique<CheckerServer>(options);
    demo->Start();
  }

  // A count request of the demo checker with the given request line's target and headers.
  std::string DemoRequest(const std::string& target, const std::string& headers) const {
    return "GET " + target + " HTTP/1.1\r\n" + headers + "Connection: close\r\n\r\n";
  }

  FakeEngine engine;
  TestBridge bridge{EngineByName("discourse"), engine.Forum()};
  TempDir folder;
  const std::string topics = folder.File("topics.txt");
  std::unique_ptr<CheckerServer> demo;
  const std::string count = "/forums/post_test.php?post_id=1001&how_many";
  const std::string host = "Host: 127.0.0.1\r\n";
};

double ProcessCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// A page's plain cross-site GETs for topics nobody watches: each refused before the bridge asks
// the forum, so the user's own topic keeps its turn.
TEST_F(HostileRequestsTest, CrossSiteRequestsAreRefusedBeforeTheForumIsAsked) {
  std::vector<std::future<httplib::Result>> pages;
  for (int id = 101; id <= 106; ++id) {
    engine.Set("/t/" + std::to_string(id) + ".json",
               Status(200, R"({"title":"P","posts_count":1})"));
    pages.push_back(std::async(std::launch::async, [this, id] {
      httplib::Client page(bridge.server.BaseUrl());
      return page.Get(
          "/forums/post_test.php?post_id=" + std::to_string(id) + "&how_many",
          httplib::Headers{{"Origin", "http://evil.example"}, {"Sec-Fetch-Site", "cross-site"}});
    }));
  }
  const auto mine = bridge.Count(1);
  for (size_t i = 0; i < pages.size(); ++i) {
    const auto result = pages[i].get();
    ASSERT_TRUE(result) << httplib::to_string(result.error());
    EXPECT_EQ(result->status, 403);
    EXPECT_EQ(engine.Hits("/t/" + std::to_string(101 + i) + ".json"), 0) << 101 + i;
  }
  ASSERT_TRUE(mine);
  EXPECT_EQ(mine->status, 200);
  EXPECT_EQ(mine->body, "2");
}

// The program sends neither header; a click it hands to the browser comes with
// Sec-Fetch-Site: none and must still reach the forum's page.
TEST_F(HostileRequestsTest, OnlyTheProgramAndTheUsersOwnClicksAreServed) {
  const struct {
    httplib::Headers headers;
    bool served;
  } cases[] = {
      {{}, true},
      {{{"Sec-Fetch-Site", "none"}}, true},
      {{{"Sec-Fetch-Site", "same-origin"}}, true},
      {{{"Sec-Fetch-Site", "cross-site"}}, false},
      {{{"Sec-Fetch-Site", "same-site"}}, false},
      {{{"Sec-Fetch-Site", "CROSS-SITE"}}, false},
      {{{"Origin", "http://evil.example"}}, false},
      {{{"Origin", "null"}}, false},
      {{{"Origin", "http://evil.example"}, {"Sec-Fetch-Site", "none"}}, false},
      {{{"Sec-Fetch-Site", "none"}, {"Sec-Fetch-Site", "cross-site"}}, false},
  };
  httplib::Client demoClient(demo->BaseUrl());
  const struct {
    httplib::Client& client;
    std::string question;
    std::string click;
    int clicked;
  } servers[] = {
      {demoClient, count, "/forums/index.php?t=1001", 200},
      {bridge.client, "/forums/post_test.php?post_id=1&how_many", "/forums/index.php?t=1", 302},
  };
  for (const auto& server : servers) {
    for (const auto& c : cases) {
      const auto question = server.client.Get(server.question, c.headers);
      const auto click = server.client.Get(server.click, c.headers);
      ASSERT_TRUE(question && click) << server.question;
      EXPECT_EQ(question->status, c.served ? 200 : 403) << server.question << " " << c.served;
      EXPECT_EQ(click->status, c.served ? server.clicked : 403) << server.click << " " << c.served;
    }
  }
}

// Answered as soon as the limit is passed, while the client has not even ended the line: the
// server reads no more of it than the limit and one read.
TEST_F(HostileRequestsTest, AnOversizedHeadIsRefusedBeforeItEnds) {
  const struct {
    std::string start;
    int status;
  } cases[] = {
      {"GET /" + std::string(2 * kHeadLimit, 'a'), 414},
      {"GET " + count + " HTTP/1.1\r\n" + host + "X-Long: " + std::string(2 * kHeadLimit, 'a'),
       431},
      {"GET " + count + " HTTP/1.1\r\n" + host + std::string(kHeadLimit / 8, 'a') + ":\r\n" +
           std::string(kHeadLimit / 8, 'b') + ":\r\n" + std::string(kHeadLimit, 'c'),
       431},
  };
  for (const auto& c : cases) {
    for (const int port : {demo->Port(), bridge.server.Port()}) {
      const int sock = Connect(port);
      SendAll(sock, c.start);
      const RawAnswer answer = AnswerWithin(sock, 2s);
      EXPECT_EQ(StatusOf(answer.bytes), c.status) << c.status << "\n" << answer.bytes;
      EXPECT_TRUE(answer.closed);
      close(sock);
    }
  }
}

// The limits are the library's own for the request line, and the same for the header block.
TEST_F(HostileRequestsTest, HeadsUpToTheLimitAreServed) {
  const std::string lineStart = "GET " + count + "&x=";
  const std::string lineEnd = " HTTP/1.1\r\n";
  const auto withLine = [&](size_t size) {
    const std::string padded =
        lineStart + std::string(size - lineStart.size() - lineEnd.size(), 'a');
    return padded + lineEnd + host + "Connection: close\r\n\r\n";
  };
  const std::string headersStart = host + "Connection: close\r\nX-Pad: ";
  const std::string headersEnd = "\r\n\r\n";
  const auto withHeaders = [&](size_t size) {
    const std::string padded =
        headersStart + std::string(size - headersStart.size() - headersEnd.size(), 'a');
    return "GET " + count + " HTTP/1.1\r\n" + padded + headersEnd;
  };
  const struct {
    std::string request;
    int status;
  } cases[] = {
      {withLine(kHeadLimit), 200},
      {withLine(kHeadLimit + 1), 414},
      {withHeaders(kHeadLimit), 200},
      {withHeaders(kHeadLimit + 1), 431},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StatusFor(demo->Port(), c.request), c.status) << c.request.size();
  }
}

// A megabyte of request line once cost the server seconds of CPU, a few microseconds a byte.
TEST_F(HostileRequestsTest, AMegabyteLineCostsTheServerLittle) {
  const int sock = Connect(demo->Port());
  const double before = ProcessCpuSeconds();
  auto sending = std::async(std::launch::async, [sock] {
    SendAll(sock, "GET /" + std::string(1 << 20, 'a') + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  });
  const RawAnswer answer = AnswerWithin(sock, 20s);
  sending.get();
  const double spent = ProcessCpuSeconds() - before;
  close(sock);
  EXPECT_EQ(StatusOf(answer.bytes), 414) << answer.bytes;
  EXPECT_LT(spent, 0.5);
}

// Host names the loopback or the address given, once, and nothing else.
TEST_F(HostileRequestsTest, HostIsReadStrictly) {
  const std::string port = std::to_string(demo->Port());
  const struct {
    std::string headers;
    int status;
  } cases[] = {
      {"Host: 127.0.0.1:" + port + "\r\n", 200},
      {"Host: localhost\r\n", 200},
      {"Host: LocalHost:" + port + "\r\n", 200},
      {"Host: [::1]:" + port + "\r\n", 200},
      {"Host: 127.0.0.2\r\n", 200},
      {"Host: evil.example:" + port + "\r\n", 403},
      {"Host: 127.0.0.1.evil.example\r\n", 403},
      {"Host: 127.0.0.1:" + port + "@evil.example\r\n", 400},
      {"Host: user@localhost\r\n", 400},
      {"Host: 127.0.0.1:" + port + "\r\nHost: evil.example\r\n", 400},
      {"Host: localhost\r\nHost: localhost\r\n", 400},
      {"Host: 127.0.0.1 evil.example\r\n", 400},
      {"Host: 127.0.0.1:\r\n", 400},
      {"Host: 127.0.0.1:8x\r\n", 400},
      {"Host: 127.0.0.1:1:2\r\n", 400},
      {"Host: [::1\r\n", 400},
      {"Host: [::1]x\r\n", 400},
      {"Host: [evil.example]\r\n", 400},
      {"Host: evil_example\r\n", 400},
      {"", 400},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StatusFor(demo->Port(), DemoRequest(count, c.headers)), c.status) << c.headers;
  }
  // HTTP/1.0 may leave Host out.
  EXPECT_EQ(StatusFor(demo->Port(), "GET " + count + " HTTP/1.0\r\n\r\n"), 200);
}

}  // namespace
