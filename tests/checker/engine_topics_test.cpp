// Keeping answers, pacing and Retry-After, on a clock the test moves by hand.
#include "checker/engine_topics.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = RequestPacer::Clock;

class EngineTopicsTest : public testing::Test {
 protected:
  // Time moves only when the test says so or when the pacer sleeps.
  RequestPacer::Time ManualTime() {
    return {[this] { return now; }, [this](Clock::time_point when) { now = std::max(now, when); }};
  }

  EngineTopics Topics(int cacheSeconds, double perSecond) {
    return EngineTopics(
        BridgeOptions{Engine::kDiscourse, "http://forum.test", cacheSeconds, perSecond, 20},
        [this](const std::string& url) {
          asked.push_back({url, now});
          return reply;
        },
        ManualTime());
  }

  struct Asked {
    std::string url;
    Clock::time_point at;
  };
  Clock::time_point now{1000h};
  std::vector<Asked> asked;
  EngineReply reply{200, R"({"title":"T","posts_count":3})", std::nullopt};
};

TEST_F(EngineTopicsTest, KeepsEachTopicsAnswerForTheCacheTime) {
  EngineTopics topics = Topics(60, 1000);
  EXPECT_EQ(topics.Get(7).state.facts.replies, 2);
  reply.body = R"({"title":"T","posts_count":9})";
  now += 59s;
  EXPECT_EQ(topics.Get(7).state.facts.replies, 2);
  EXPECT_EQ(asked.size(), 1u);
  now += 2s;
  EXPECT_EQ(topics.Get(7).state.facts.replies, 8);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].url, "http://forum.test/t/7.json");
}

TEST_F(EngineTopicsTest, KeepsMissingTopicsButNotFailures) {
  EngineTopics topics = Topics(60, 1000);
  reply.status = 500;
  EXPECT_EQ(topics.Get(7).state.kind, TopicKind::kFailed);
  EXPECT_EQ(topics.Get(7).state.kind, TopicKind::kFailed);
  reply.status = 404;
  EXPECT_EQ(topics.Get(7).state.kind, TopicKind::kMissing);
  EXPECT_EQ(topics.Get(7).state.kind, TopicKind::kMissing);
  EXPECT_EQ(asked.size(), 3u);
}

TEST_F(EngineTopicsTest, AsksNoFasterThanTheRate) {
  EngineTopics topics = Topics(0, 2);
  for (uint32_t id = 1; id <= 4; ++id) topics.Get(id);
  ASSERT_EQ(asked.size(), 4u);
  for (size_t i = 1; i < asked.size(); ++i) EXPECT_EQ(asked[i].at - asked[i - 1].at, 500ms);
}

TEST_F(EngineTopicsTest, ABacklogBeyondPatienceIsRefusedAtOnce) {
  EngineTopics topics = Topics(0, 0.05);  // a request every 20 s
  EXPECT_EQ(topics.Get(1).state.kind, TopicKind::kFound);
  const TopicAnswer refused = topics.Get(2);
  EXPECT_EQ(refused.state.kind, TopicKind::kFailed);
  EXPECT_EQ(refused.failureStatus, 503);
  EXPECT_EQ(refused.retryAfterSeconds, 20);
  EXPECT_EQ(asked.size(), 1u);
}

TEST_F(EngineTopicsTest, RetryAfterKeepsEveryTopicOffTheEngineThatLong) {
  EngineTopics topics = Topics(0, 1000);
  reply = {429, "", 30};
  const TopicAnswer first = topics.Get(1);
  EXPECT_EQ(first.failureStatus, 503);
  EXPECT_EQ(first.retryAfterSeconds, 30);
  reply = {200, R"({"title":"T","posts_count":3})", std::nullopt};
  now += 19s;
  EXPECT_EQ(topics.Get(2).failureStatus, 503);
  EXPECT_EQ(asked.size(), 1u);
  now += 2s;  // within patience of the end of the wait: this one waits for it
  EXPECT_EQ(topics.Get(2).state.kind, TopicKind::kFound);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[1].at - asked[0].at, 30s);
}

TEST_F(EngineTopicsTest, TooManyRequestsWithoutRetryAfterStillRests) {
  EngineTopics topics = Topics(0, 1000);
  reply = {429, "", std::nullopt};
  EXPECT_GT(topics.Get(1).retryAfterSeconds, 0);
  EXPECT_EQ(topics.Get(2).failureStatus, 503);
  EXPECT_EQ(asked.size(), 1u);
}

struct RetryAfterCase {
  std::string value;
  std::optional<int> seconds;
};

TEST(ReadRetryAfter, TakesSecondsOrADate) {
  const std::time_t now = 1784000000;  // 2026-07-14 03:33:20 UTC
  const RetryAfterCase cases[] = {
      {"120", 120},
      {" 7\r\n", 7},
      {"0", 0},
      {"Tue, 14 Jul 2026 03:34:20 GMT", 60},
      {"Tue, 14 Jul 2026 03:00:00 GMT", 0},
      {"99999999999999999999", 3600},
      {"86400", 3600},
      {"-5", std::nullopt},
      {"soon", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadRetryAfter(c.value, now), c.seconds) << c.value;
}

}  // namespace
