// Answers kept and refreshed in the background, pacing, Retry-After and redirects, against an
// engine stand-in the test answers for by hand.
#include "checker/bridge/engine_topics.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "checker/engines/engine_list.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Leaves the location and Retry-After of the reply at their defaults, so a test that needs them
// sets them on the result afterwards.
EngineReply Answer(long status, std::string body) {
  EngineReply reply;
  reply.status = status;
  reply.body = std::move(body);
  return reply;
}

// The posts_count in the body includes the opening post, so the replies the tests expect are one
// fewer: Topic(3) reads as 2 replies, Topic(9) as 8.
EngineReply Topic(int posts) {
  return Answer(200, R"({"title":"T","posts_count":)" + std::to_string(posts) + "}");
}

// The engine: a reply for each address (a found topic otherwise), and a gate that holds every
// request while closed.
class Engine {
 public:
  // Called by EngineTopics through the function given to its constructor. The request is recorded
  // before it waits at the gate, so WaitForAsked sees a request that is still held, and the reply
  // is looked up after the gate opens, so a Set made during the hold decides the answer.
  EngineReply Fetch(const std::string& url) {
    std::unique_lock guard(lock_);
    asked_.push_back({url, Clock::now()});
    // Wakes a test blocked in WaitForAsked, which shares this condition variable with the requests
    // held at the gate.
    changed_.notify_all();
    // The wait gives up lock_ while it sleeps; otherwise Gate, Set and Urls would block as long as
    // a request was held.
    changed_.wait(guard, [this] { return open_; });
    const auto found = replies_.find(url);
    return found == replies_.end() ? Topic(3) : found->second;
  }
  void Set(const std::string& url, EngineReply reply) {
    std::lock_guard guard(lock_);
    replies_[url] = std::move(reply);
  }
  void Gate(bool open) {
    std::lock_guard guard(lock_);
    open_ = open;
    changed_.notify_all();
  }
  // Waits until `count` requests were made, at most two seconds.
  bool WaitForAsked(size_t count) {
    // The count is a total since this Engine was made, not since the last call, so tests pass
    // running totals. A true result means the request has arrived, not that its reply has been
    // handled.
    std::unique_lock guard(lock_);
    return changed_.wait_for(guard, 2s, [&] { return asked_.size() >= count; });
  }
  // In order of arrival, with held requests and redirect hops included.
  std::vector<std::string> Urls() {
    std::lock_guard guard(lock_);
    std::vector<std::string> urls;
    for (const auto& asked : asked_) urls.push_back(asked.url);
    return urls;
  }
  std::vector<Clock::time_point> Times() {
    std::lock_guard guard(lock_);
    std::vector<Clock::time_point> times;
    for (const auto& asked : asked_) times.push_back(asked.at);
    return times;
  }

 private:
  struct Asked {
    std::string url;
    Clock::time_point at;
  };
  std::mutex lock_;
  std::condition_variable changed_;
  bool open_ = true;
  std::map<std::string, EngineReply> replies_;
  std::vector<Asked> asked_;
};

class EngineTopicsTest : public testing::Test {
 protected:
  // With cacheSeconds 0 a kept answer is due for a refresh at the next ask, and 1000 requests a
  // second keeps pacing out of the way. firstAnswer is how many seconds a Get may wait for a topic
  // that has no answer yet.
  std::unique_ptr<EngineTopics> Topics(int cacheSeconds, double perSecond, int firstAnswer = 15) {
    // Every topic asked directly, as where the engine lists nothing.
    BridgeOptions options{
        EngineByName("discourse"), {kForum}, cacheSeconds, perSecond, 20, firstAnswer, 0};
    return std::make_unique<EngineTopics>(
        options, [this](const std::string& url) { return engine.Fetch(url); });
  }
  static std::string Url(int id) {
    // Must match the address EngineTopics builds for the topic; with any other, a reply given to
    // Set would go unused and Fetch would answer Topic(3).
    return std::string(kForum) + "/t/" + std::to_string(id) + ".json";
  }

  // Requests end in Engine::Fetch, so nothing has to listen at this address.
  static constexpr char kForum[] = "http://127.0.0.1:9";
  Engine engine;  // first: outlives the topics' thread
};

TEST_F(EngineTopicsTest, AKnownTopicIsAnsweredAtOnceWhileItsRefreshWaits) {
  auto topics = Topics(0, 1000);
  EXPECT_EQ(topics->Get(7).state.facts.replies, 2);
  engine.Set(Url(7), Topic(9));
  engine.Gate(false);
  EXPECT_EQ(topics->Get(7).state.facts.replies, 2);  // the refresh is held at the engine
  ASSERT_TRUE(engine.WaitForAsked(2));
  EXPECT_EQ(topics->Get(7).state.facts.replies, 2);
  engine.Gate(true);
  // Opening the gate only lets the refresh go on; its answer is stored on another thread, so the
  // test polls for it. Known(7) can be dereferenced because the first Get left an answer.
  const auto until = Clock::now() + 2s;
  while (topics->Known(7)->facts.replies != 8 && Clock::now() < until) {
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_EQ(topics->Get(7).state.facts.replies, 8);
}

TEST_F(EngineTopicsTest, KeepsEachAnswerForTheCacheTimeAndAnOutageNeverReplacesIt) {
  auto topics = Topics(3600, 1000);
  EXPECT_EQ(topics->Get(7).state.facts.replies, 2);
  engine.Set(Url(7), Topic(9));
  EXPECT_EQ(topics->Get(7).state.facts.replies, 2);
  EXPECT_EQ(engine.Urls().size(), 1u);

  // A second EngineTopics on the same engine, whose request count runs on: topic 7 was the first,
  // the 404 for topic 8 the second, and the refresh that meets the 500 the third.
  auto fresh = Topics(0, 1000);
  engine.Set(Url(8), Answer(404, R"({"errors":["x"],"error_type":"not_found"})"));
  EXPECT_EQ(fresh->Get(8).state.kind, TopicKind::kMissing);
  engine.Set(Url(8), Answer(500, ""));
  fresh->Get(8);
  ASSERT_TRUE(engine.WaitForAsked(3));
  // Gives the failed reply time to be handled; without the pause the last check could pass merely
  // because the 500 had not been taken in yet.
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(fresh->Get(8).state.kind, TopicKind::kMissing);
}

// A program asking every cache time gets a refresh for every ask, though the engine's answer
// arrives a little after each ask.
TEST_F(EngineTopicsTest, AnAskEveryCacheTimeIsRefreshedEveryTime) {
  // If the cache time ran from the arrival of the answer, an answer stored 5 ms after its ask
  // would be only 995 ms old at the next ask, and that ask would bring no refresh.
  auto topics = Topics(1, 1000);
  ASSERT_EQ(topics->Get(7).state.facts.replies, 2);
  for (int ask = 1; ask <= 3; ++ask) {
    std::this_thread::sleep_for(1s);
    topics->Get(7);
    ASSERT_TRUE(engine.WaitForAsked(1 + ask)) << "ask " << ask << " was not refreshed";
  }
}

// Refreshes that keep failing turn the kept answer into the outage, with its reason, and the
// first answer read again ends it; nothing is ever reported gone.
TEST_F(EngineTopicsTest, AnAnswerNobodyCouldRefreshGivesWayToTheOutage) {
  // An ask returns what is known before its own refresh ends. The first two asks therefore still
  // see the found topic, after no and one failed refresh, and the third, after two failures, sees
  // the outage. The engine's 500 is passed on as 502.
  auto topics = Topics(0, 1000);
  ASSERT_EQ(topics->Get(7).state.facts.replies, 2);
  engine.Set(Url(7), Answer(500, ""));
  std::vector<TopicKind> kinds;
  TopicAnswer answer;
  for (int ask = 0; ask < 4; ++ask) {
    answer = topics->Get(7);
    kinds.push_back(answer.state.kind);
    ASSERT_TRUE(engine.WaitForAsked(2 + ask));
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_EQ(kinds, (std::vector<TopicKind>{TopicKind::kFound, TopicKind::kFound, TopicKind::kFailed,
                                           TopicKind::kFailed}));
  EXPECT_EQ(answer.failureStatus, 502);
  EXPECT_FALSE(answer.state.problem.empty());
  engine.Set(Url(7), Topic(5));
  // The sixth request: one first read, four failed refreshes and this one. This Get may still
  // return the outage, so the new count is checked on the next.
  topics->Get(7);
  ASSERT_TRUE(engine.WaitForAsked(6));
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(topics->Get(7).state.facts.replies, 4);
}

// Topics never seen and topics read before take turns, each kind the longest waiting first.
TEST_F(EngineTopicsTest, RefreshesTheOldestAnswerFirstTakingTurnsWithNewTopics) {
  auto topics = Topics(0, 1000);
  for (const int id : {1, 2, 3}) topics->Get(id);
  engine.Gate(false);
  auto held = std::async(std::launch::async, [&] { return topics->Get(9); });
  ASSERT_TRUE(engine.WaitForAsked(4));
  // Asked in the reverse of the order they were read, so that the age of the answers and the order
  // of the asks give different results.
  for (const int id : {3, 2, 1}) topics->Get(id);
  auto waiting = std::async(std::launch::async, [&] { return topics->Get(10); });
  std::this_thread::sleep_for(300ms);  // topic 10 queued meanwhile
  engine.Gate(true);
  EXPECT_EQ(held.get().state.kind, TopicKind::kFound);
  EXPECT_EQ(waiting.get().state.kind, TopicKind::kFound);
  ASSERT_TRUE(engine.WaitForAsked(8));
  const auto urls = engine.Urls();
  // Skips the three first reads. Topic 9 was a new topic, so a refresh has the next turn: 1 is the
  // oldest answer, then new topic 10, then 2 and 3.
  EXPECT_EQ(std::vector<std::string>(urls.begin() + 3, urls.end()),
            (std::vector<std::string>{Url(9), Url(1), Url(10), Url(2), Url(3)}));
}

// The 60 s cache time also covers a thread that starts late: it finds the kept answer instead of
// causing a second request.
TEST_F(EngineTopicsTest, QuestionsAboutOneTopicShareOneRequest) {
  auto topics = Topics(60, 1000);
  engine.Gate(false);
  std::vector<std::future<TopicAnswer>> answers;
  for (int i = 0; i < 4; ++i) {
    answers.push_back(std::async(std::launch::async, [&] { return topics->Get(5); }));
  }
  ASSERT_TRUE(engine.WaitForAsked(1));
  std::this_thread::sleep_for(50ms);
  engine.Gate(true);
  for (auto& answer : answers) EXPECT_EQ(answer.get().state.facts.replies, 2);
  EXPECT_EQ(engine.Urls().size(), 1u);
}

// The wait is cut to 1 s here. Giving up on the wait does not drop the request, whose answer is
// stored once the gate opens.
TEST_F(EngineTopicsTest, ATopicNeverSeenWaitsABoundedTime) {
  auto topics = Topics(0, 1000, 1);
  engine.Gate(false);
  const auto start = Clock::now();
  const TopicAnswer answer = topics->Get(5);
  EXPECT_LT(Clock::now() - start, 5s);  // held at the engine for good otherwise
  EXPECT_EQ(answer.state.kind, TopicKind::kFailed);
  EXPECT_EQ(answer.failureStatus, 503);
  EXPECT_GE(answer.retryAfterSeconds, 1);
  engine.Gate(true);
  // The engine's answer is kept for the next question.
  const auto until = Clock::now() + 2s;
  while (!topics->Known(5) && Clock::now() < until) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(topics->Get(5).state.facts.replies, 2);
}

TEST_F(EngineTopicsTest, AsksNoFasterThanTheRate) {
  auto topics = Topics(0, 10);
  for (int id = 1; id <= 4; ++id) topics->Get(id);
  const auto times = engine.Times();
  ASSERT_EQ(times.size(), 4u);
  // Ten a second means 100 ms apart; the check leaves 1 ms of slack.
  for (size_t i = 1; i < times.size(); ++i) EXPECT_GE(times[i] - times[i - 1], 99ms);
}

// The first request uses the free turn and the next comes 20 s later, beyond the 15 s a Get may
// wait, so topic 2 is refused without reaching the engine.
TEST_F(EngineTopicsTest, ABacklogBeyondPatienceIsRefusedAtOnce) {
  auto topics = Topics(0, 0.05);  // a request every 20 s
  EXPECT_EQ(topics->Get(1).state.kind, TopicKind::kFound);
  const auto start = Clock::now();
  const TopicAnswer refused = topics->Get(2);
  EXPECT_LT(Clock::now() - start, 5s);  // 15 s when it waited
  EXPECT_EQ(refused.failureStatus, 503);
  EXPECT_EQ(refused.retryAfterSeconds, 20);
  EXPECT_EQ(engine.Urls().size(), 1u);
}

TEST_F(EngineTopicsTest, RetryAfterHoldsTheEngineOffOnlyWhenItSaysTooBusy) {
  const struct {
    long status;
    bool holdsOff;
  } cases[] = {{429, true}, {503, true}, {200, false}, {404, false}, {500, false}};
  for (const auto& c : cases) {
    // A fresh engine for each case keeps a hold-off and the request count from carrying over. It
    // is declared before topics, so it outlives the object that calls it.
    Engine fresh;
    auto topics = std::make_unique<EngineTopics>(
        BridgeOptions{EngineByName("discourse"), {kForum}, 0, 1000, 20, 15, 0},
        [&fresh](const std::string& url) { return fresh.Fetch(url); });
    EngineReply reply = c.status == 200 ? Topic(3) : Answer(c.status, "{}");
    reply.retryAfterSeconds = 3600;
    fresh.Set(Url(1), reply);
    const TopicAnswer first = topics->Get(1);
    EXPECT_EQ(first.retryAfterSeconds, c.holdsOff ? 3600 : 0) << c.status;
    // Topic 2 has no reply set and would be found, so a failure here, with only one request made,
    // comes from the hold-off.
    const TopicAnswer next = topics->Get(2);
    EXPECT_EQ(next.state.kind, c.holdsOff ? TopicKind::kFailed : TopicKind::kFound) << c.status;
    EXPECT_EQ(fresh.Urls().size(), c.holdsOff ? 1u : 2u) << c.status;
  }
}

TEST_F(EngineTopicsTest, RedirectsStayOnTheForumAndEachHopWaitsForItsTurn) {
  auto topics = Topics(0, 10);
  EngineReply loop = Answer(302, "");
  loop.location = Url(1);
  engine.Set(Url(1), loop);
  const TopicAnswer looped = topics->Get(1);
  EXPECT_EQ(looped.state.kind, TopicKind::kFailed);
  const auto times = engine.Times();
  // The first request and five hops, after which the loop is given up.
  ASSERT_EQ(times.size(), 6u);
  for (size_t i = 1; i < times.size(); ++i) EXPECT_GE(times[i] - times[i - 1], 99ms);

  EngineReply away = Answer(301, "");
  // Differs from the forum's address only in its port, which is enough to make it another site:
  // the last request stays the one for topic 2.
  away.location = "http://127.0.0.1:10/t/2.json";
  away.retryAfterSeconds = 3600;
  engine.Set(Url(2), away);
  EXPECT_EQ(topics->Get(2).state.kind, TopicKind::kFailed);
  EXPECT_EQ(engine.Urls().back(), Url(2));

  EngineReply moved = Answer(301, "");
  moved.retryAfterSeconds = 3600;
  moved.location = std::string(kForum) + "/t/30.json";
  engine.Set(Url(3), moved);
  EXPECT_EQ(topics->Get(3).state.facts.replies, 2);
  EXPECT_EQ(engine.Urls().back(), std::string(kForum) + "/t/30.json");
  EXPECT_EQ(topics->Get(4).state.kind, TopicKind::kFound);  // the hop's Retry-After was not taken
}

TEST_F(EngineTopicsTest, AFullQueueOfNewTopicsIsRefusedAtOnce) {
  auto topics = Topics(0, 1000);
  engine.Gate(false);
  std::vector<std::future<TopicAnswer>> waiting;
  for (int id = 1; id <= 33; ++id) {  // one asked of the engine, 32 queued behind it
    waiting.push_back(std::async(std::launch::async, [&, id] { return topics->Get(id); }));
  }
  ASSERT_TRUE(engine.WaitForAsked(1));
  // Time for the other 32 calls to join the queue; topic 100 would find room in it otherwise.
  std::this_thread::sleep_for(300ms);
  const auto start = Clock::now();
  const TopicAnswer refused = topics->Get(100);
  EXPECT_LT(Clock::now() - start, 2s);  // 15 s when it waited
  EXPECT_EQ(refused.failureStatus, 503);
  EXPECT_GE(refused.retryAfterSeconds, 1);
  engine.Gate(true);
  for (auto& answer : waiting) EXPECT_EQ(answer.get().state.kind, TopicKind::kFound);
}

// Room is for 10000 topics. Topics 1 to 10000 fill it with one request each, so 10001, the last of
// the loop, and 20000 are refused without a request. The high rate keeps pacing from slowing the
// loop, and the long cache time keeps the second Get(1) from adding a request.
TEST_F(EngineTopicsTest, ATopicAskedLatelyIsNeverPushedOutByNewOnes) {
  auto topics = Topics(3600, 1e6);
  ASSERT_EQ(topics->Get(1).state.kind, TopicKind::kFound);
  for (int id = 2; id <= 10001; ++id) topics->Get(id);
  ASSERT_TRUE(topics->Known(1));
  EXPECT_EQ(topics->Get(1).state.facts.replies, 2);
  const TopicAnswer refused = topics->Get(20000);
  EXPECT_EQ(refused.failureStatus, 503);
  EXPECT_GE(refused.retryAfterSeconds, 1);
  EXPECT_EQ(engine.Urls().size(), 10000u);
}

struct RetryAfterCase {
  std::string value;
  // Empty when the value is neither a count of seconds nor a date, which differs from 0, a valid
  // value that asks for no wait.
  std::optional<int> seconds;
};

// The current time is passed in, so dates give fixed results: 03:34:20 is 60 s after now, and
// 03:00:00 is past and gives 0. Longer waits are cut to 3600, even for a number too large for a
// 64-bit integer.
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
