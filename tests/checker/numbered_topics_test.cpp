// The root paths' limits: a full list of forums, and a forum whose engine is not found in time.
#include "checker/bridge/numbered_topics.h"

#include <gtest/gtest.h>

#include <chrono>

#include "checker/fake_engine.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;

TEST(NumberedTopics, RefusesANewForumWhenTheListIsFullOrItsEngineIsSlow) {
  TempDir folder;
  FakeEngine listed, slow, more;
  FakeReply hang;
  hang.way = FakeReply::Way::kHang;
  slow.Set("/", hang);
  const std::string config = folder.File("bridge.conf");
  WriteBytes(config, listed.Forum() + " discourse\n");
  const auto quiet = [](const std::string&) {};
  BridgeForums forums({.configFile = config, .tell = quiet});
  const struct {
    size_t mostForums;
    std::string address;
    Resolved answer;
  } cases[] = {
      {2, listed.Forum() + "/t/a/5", {200, "5", "", 0}},
      {1, more.Forum() + "/t/a/5", {503, "", "too-many-forums", 0}},
      {2, slow.Forum() + "/t/a/5", {503, "", "unreachable", 30}},
  };
  for (const auto& c : cases) {
    NumberedTopics numbered(forums, {.configFile = config,
                                     .requestsPerSecond = 1000,
                                     .timeoutSeconds = 60,
                                     .searchWait = 300ms,
                                     .mostForums = c.mostForums,
                                     .tell = quiet});
    const auto start = std::chrono::steady_clock::now();
    const Resolved answer = numbered.Resolve(c.address);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s) << c.address;
    EXPECT_EQ(answer.status, c.answer.status) << c.address << ": " << answer.body;
    EXPECT_EQ(answer.refusal, c.answer.refusal) << c.address;
    EXPECT_EQ(answer.retryAfterSeconds, c.answer.retryAfterSeconds) << c.address;
    // A refusal says why in its body; only a number is compared.
    EXPECT_EQ(answer.refusal.empty() ? answer.body : "", c.answer.body);
    numbered.Stop();
  }
  // A full list asks nothing of the forum.
  EXPECT_EQ(more.Hits("/"), 0);
  EXPECT_EQ(ReadBytes(config), listed.Forum() + " discourse\n");
  forums.Stop();
}

}  // namespace
