// The bridge as a local service: it answers only to its own names, and no client can hold it.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "checker/fake_engine.h"
#include "checker/raw_client.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class BridgeServiceTest : public testing::Test {
 protected:
  BridgeServiceTest() { engine.Set("/t/1.json", Status(200, R"({"title":"T","posts_count":3})")); }
  FakeEngine engine;
  TestBridge bridge{EngineByName("discourse"), engine.Forum()};
};

// A web page may reach 127.0.0.1 under a name of its own; the bridge answers only to loopback.
TEST_F(BridgeServiceTest, AnswersOnlyToALoopbackHost) {
  const std::string port = std::to_string(bridge.server.Port());
  const struct {
    std::string host;
    int status;
  } cases[] = {
      {"127.0.0.1:" + port, 200},  {"localhost:" + port, 200},    {"LOCALHOST", 200},
      {"[::1]:" + port, 200},      {"evil.example:" + port, 403}, {"127.0.0.1.evil.example", 403},
      {"192.168.1.5:" + port, 403}};
  for (const auto& c : cases) {
    const auto result = bridge.client.Get("/forums/post_test.php?post_id=1&how_many",
                                          httplib::Headers{{"Host", c.host}});
    ASSERT_TRUE(result) << c.host;
    EXPECT_EQ(result->status, c.status) << c.host;
  }
}

// Connections sending a request's headers a byte at a time hold no thread past the header
// deadline, and the bridge answers others while they last.
TEST_F(BridgeServiceTest, ASlowClientIsCutOffAndHoldsNobodyUp) {
  std::vector<int> slow;
  for (int i = 0; i < 8; ++i) slow.push_back(Connect(bridge.server.Port()));
  const std::string request = "GET /forums/post_test.php?post_id=1&name HTTP/1.1\r\nHost: x";
  const auto start = Clock::now();
  size_t sent = 0;
  bool answeredMeanwhile = false;
  bool allClosed = false;
  while (!allClosed && Clock::now() - start < 10s) {
    for (const int sock : slow) send(sock, &request[sent % request.size()], 1, MSG_NOSIGNAL);
    ++sent;
    const auto count = bridge.Count(1);
    allClosed = true;
    for (const int sock : slow) allClosed = allClosed && ClosedWithin(sock, 0ms);
    answeredMeanwhile = answeredMeanwhile || (!allClosed && count && count->status == 200);
    std::this_thread::sleep_for(200ms);
  }
  EXPECT_TRUE(answeredMeanwhile);
  EXPECT_TRUE(allClosed) << "still open after 10 s";
  for (const int sock : slow) close(sock);
}

TEST_F(BridgeServiceTest, ConnectionsBeyondTheCapAreClosedAtOnce) {
  std::vector<int> idle;
  for (int i = 0; i < 64; ++i) idle.push_back(Connect(bridge.server.Port()));
  // Within the cap: served, or waiting for a thread, until their headers are late. Each one
  // beyond it is closed as soon as it is accepted, while the last one within is still open:
  // closed by the cap, not by a deadline.
  for (int i = 0; i < 2; ++i) {
    const int extra = Connect(bridge.server.Port());
    EXPECT_TRUE(ClosedWithin(extra, 2500ms)) << "connection " << 65 + i << " is still open";
    close(extra);
  }
  EXPECT_FALSE(ClosedWithin(idle.back(), 0ms));
  for (const int sock : idle) close(sock);
  const auto count = bridge.Count(1);
  ASSERT_TRUE(count) << httplib::to_string(count.error());
  EXPECT_EQ(count->status, 200);
}

}  // namespace
