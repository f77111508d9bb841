// Topics kept fresh by the forum's listing of active topics, and refreshed ahead of the program
// where the engine lists nothing: against an engine stand-in whose listing is one line a topic,
// "ID REPLIES TIME [pinned]", so that these rules are seen apart from any engine's shape.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "checker/engines/engine_list.h"
#include "checker/forum_stand_in.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr char kForum[] = "http://127.0.0.1:9";
const std::string kListing = std::string(kForum) + "/listing?page=";

std::string ListingUrl(const ForumSite& site, int page) {
  return page < 2 ? site.forum + "/listing?page=" + std::to_string(page) : std::string();
}

std::optional<std::vector<ListedTopic>> ReadLines(const EngineReply& reply) {
  if (reply.body.rfind("listing\n", 0) != 0) return std::nullopt;
  std::vector<ListedTopic> topics;
  std::istringstream lines(reply.body.substr(8));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    ListedTopic topic;
    int64_t replies = 0, at = 0;
    std::string pinned;
    words >> topic.id >> replies >> at >> pinned;
    topic.replies = replies;
    topic.lastActivity = at;
    topic.pinned = pinned == "pinned";
    topics.push_back(topic);
  }
  return topics;
}

// Discourse's topics, with the listing above or none.
ForumEngine WithListing(bool listed) {
  ForumEngine engine = *EngineByName("discourse");
  engine.listingUrl = listed ? ListingUrl : nullptr;
  engine.readListing = listed ? ReadLines : nullptr;
  return engine;
}
const ForumEngine kListed = WithListing(true);
const ForumEngine kUnlisted = WithListing(false);

struct Line {
  uint32_t id;
  int replies;
  int64_t at;
  bool pinned = false;
};

std::string Listing(const std::vector<Line>& lines) {
  std::string body = "listing\n";
  for (const Line& line : lines) {
    body += std::to_string(line.id) + " " + std::to_string(line.replies) + " " +
            std::to_string(line.at) + (line.pinned ? " pinned" : "") + "\n";
  }
  return body;
}

EngineReply Topic(int replies) {
  return Reply(200, R"({"title":"T","posts_count":)" + std::to_string(replies + 1) + "}");
}

std::string TopicUrl(uint32_t id) {
  return std::string(kForum) + "/t/" + std::to_string(id) + ".json";
}

// The forum, its listing in lines.
class LineForum : public Forum {
 public:
  void SetListing(const std::vector<Line>& lines) {
    Set(kListing + "0", Reply(200, Listing(lines)));
  }
};

class ListingRefreshTest : public testing::Test {
 protected:
  // A listing read every `listing` seconds; answers kept `cache` seconds.
  std::unique_ptr<EngineTopics> Topics(const ForumEngine* engine, int cache, int recheck = 3600,
                                       int listing = 1) {
    return ListingTopics(*engine, {kForum}, forum, cache, recheck, listing);
  }
  // The topics, read once each, and the listing read once after that.
  std::unique_ptr<EngineTopics> Watching(const std::vector<uint32_t>& ids, int cache = 3) {
    return ::Watching(kListed, {kForum}, forum, ids, cache);
  }

  LineForum forum;  // first: outlives the topics' workers
};

TEST_F(ListingRefreshTest, AReplyOnAListedTopicIsAskedForAndTheRestAreNot) {
  const int64_t t = Now() - 1000;
  for (const uint32_t id : {1, 2}) forum.Set(TopicUrl(id), Topic(3));
  forum.SetListing({{1, 3, t}, {2, 3, t - 10}});
  auto topics = Watching({1, 2});
  AskFor(*topics, {1, 2}, 1500ms);
  EXPECT_EQ(forum.Asked(TopicUrl(1)), 1);

  forum.Set(TopicUrl(1), Topic(4));
  forum.SetListing({{1, 4, t + 5}, {2, 3, t - 10}});
  ASSERT_TRUE(forum.WaitFor(TopicUrl(1), 2, 3s));
  AskFor(*topics, {1, 2}, 1500ms);
  EXPECT_EQ(topics->Get(1).state.facts.replies, 4);
  // Four cache times' worth of asks, and the unchanged topic was asked only for its first answer.
  AskFor(*topics, {1, 2}, 4s);
  EXPECT_EQ(forum.Asked(TopicUrl(2)), 1);
  EXPECT_EQ(forum.Asked(TopicUrl(1)), 2);
}

// Topic 3 is not listed. While the readings join up (the oldest entry of each no newer than the
// newest of the one before), it cannot have moved; once a reading leaves a gap, it is asked.
TEST_F(ListingRefreshTest, ATopicBelowTheWatermarkIsUnchangedOnlyWhileReadingsJoinUp) {
  const int64_t t = Now() - 1000;
  forum.Set(TopicUrl(3), Topic(1));
  forum.SetListing({{1, 5, t}, {2, 5, t - 10}});
  forum.Set(TopicUrl(1), Topic(5));
  forum.Set(TopicUrl(2), Topic(5));
  auto topics = Watching({3}, 1);
  // Read before the first reading, it is asked once more, and then only the listing is.
  AskFor(*topics, {3}, 4s);
  const int settled = forum.Asked(TopicUrl(3));
  EXPECT_LE(settled, 2);
  AskFor(*topics, {3}, 4s);
  EXPECT_EQ(forum.Asked(TopicUrl(3)), settled);

  // Both pages newer than the last reading: what happened before them is unknown.
  forum.SetListing({{4, 1, t + 50}, {5, 1, t + 40}});
  forum.Set(kListing + "1", Reply(200, Listing({{6, 1, t + 30}, {7, 1, t + 20}})));
  AskFor(*topics, {3}, 4s);
  EXPECT_GE(forum.Asked(TopicUrl(3)), 2);
  EXPECT_GE(forum.Asked(kListing + "1"), 1);
}

// A pinned topic leads the listing whatever its age: it neither joins readings up nor hides a
// gap, but its own count still tells when it moved.
TEST_F(ListingRefreshTest, APinnedTopicPlacesNothingButItsOwnMovesAreSeen) {
  const int64_t t = Now() - 1000;
  for (const uint32_t id : {1, 9}) forum.Set(TopicUrl(id), Topic(2));
  forum.SetListing({{1, 2, t - 900, true}, {2, 1, t}});
  auto topics = Watching({1, 9}, 1);
  AskFor(*topics, {1, 9}, 3s);
  const int askedFor9 = forum.Asked(TopicUrl(9));
  AskFor(*topics, {1, 9}, 3s);
  ASSERT_EQ(forum.Asked(TopicUrl(9)), askedFor9);

  // Only the pinned entry is older than the last reading: no joining up, so 9 is asked. The
  // second page is not there (404), which ends the reading rather than failing it: the pinned
  // topic, listed as before, is not asked.
  forum.SetListing({{1, 2, t - 900, true}, {3, 1, t + 20}});
  const int askedFor1 = forum.Asked(TopicUrl(1));
  AskFor(*topics, {1, 9}, 4s);
  EXPECT_GT(forum.Asked(TopicUrl(9)), askedFor9);
  EXPECT_GE(forum.Asked(kListing + "1"), 1);
  EXPECT_EQ(forum.Asked(TopicUrl(1)), askedFor1);

  forum.Set(TopicUrl(1), Topic(3));
  forum.SetListing({{1, 3, t + 30, true}, {3, 1, t + 20}});
  ASSERT_TRUE(forum.WaitFor(TopicUrl(1), askedFor1 + 1, 3s));
  AskFor(*topics, {1}, 500ms);
  EXPECT_EQ(topics->Get(1).state.facts.replies, 3);
}

// A listing that claims less than the topic's own answer, lists a topic twice unalike, or dates
// it in the future is doubtful: the topic itself is asked once, and its own answer stands.
TEST_F(ListingRefreshTest, DoubtfulListingsAreCheckedOnceAndNeverBelieved) {
  const int64_t t = Now() - 1000;
  const std::vector<std::pair<std::string, std::vector<Line>>> cases = {
      {"a lower count", {{1, 2, t}}},
      {"listed twice", {{1, 5, t}, {1, 6, t - 5}}},
      {"a future date", {{1, 5, Now() + 86400}}},
  };
  for (const auto& [what, lines] : cases) {
    SCOPED_TRACE(what);
    LineForum& fresh = forum;
    fresh.Set(TopicUrl(1), Topic(5));
    fresh.SetListing({});
    auto topics = Watching({1}, 30);
    const int before = fresh.Asked(TopicUrl(1));
    fresh.SetListing(lines);
    ASSERT_TRUE(fresh.WaitFor(TopicUrl(1), before + 1, 3s));
    AskFor(*topics, {1}, 3s);
    EXPECT_EQ(fresh.Asked(TopicUrl(1)), before + 1);
    EXPECT_EQ(topics->Get(1).state.facts.replies, 5);
  }
}

// A deleted topic leaves the listing without anything newer taking its place: gone from among
// entries older than itself, it is asked, and its own answer tells it is gone.
TEST_F(ListingRefreshTest, ATopicThatDropsOutOfTheListingIsAsked) {
  const int64_t t = Now() - 1000;
  forum.Set(TopicUrl(2), Topic(4));
  forum.SetListing({{1, 1, t}, {2, 4, t - 10}, {3, 1, t - 20}});
  auto topics = Watching({2}, 30);
  AskFor(*topics, {2}, 2s);
  const int before = forum.Asked(TopicUrl(2));

  forum.Set(TopicUrl(2), Reply(404, R"({"errors":["gone"],"error_type":"not_found"})"));
  forum.SetListing({{1, 1, t}, {3, 1, t - 20}});
  ASSERT_TRUE(forum.WaitFor(TopicUrl(2), before + 1, 3s));
  AskFor(*topics, {2}, 2s);
  EXPECT_EQ(topics->Get(2).state.kind, TopicKind::kMissing);
  EXPECT_EQ(forum.Asked(TopicUrl(2)), before + 1);
}

// With its listing failing, the forum's topics are asked directly once their answers are a
// cache time old; with its topics failing too, the program is told the outage, until the
// forum's listing or the topic itself reads again.
TEST_F(ListingRefreshTest, AFailingListingFallsBackToAskingTopicsAndThenToTheOutage) {
  const int64_t t = Now() - 100;
  forum.Set(TopicUrl(1), Topic(2));
  forum.SetListing({{1, 2, t}});
  auto topics = Watching({1}, 1);
  AskFor(*topics, {1}, 2500ms);
  EXPECT_EQ(forum.Asked(TopicUrl(1)), 1);

  forum.Set(kListing + "0", Reply(502, "Bad Gateway"));
  forum.Set(TopicUrl(1), Topic(3));
  AskFor(*topics, {1}, 3s);
  EXPECT_EQ(topics->Get(1).state.facts.replies, 3);

  forum.Set(TopicUrl(1), Reply(502, "Bad Gateway"));
  const auto until = Clock::now() + 6s;
  TopicAnswer answer = topics->Get(1);
  while (answer.state.kind != TopicKind::kFailed && Clock::now() < until) {
    std::this_thread::sleep_for(200ms);
    answer = topics->Get(1);
  }
  EXPECT_EQ(answer.state.kind, TopicKind::kFailed);
  EXPECT_EQ(answer.failureStatus, 502);

  // The forum back, its listing, as it was, vouches for the topic again before the topic itself
  // is asked: the outage ends with it.
  std::this_thread::sleep_for(300ms);  // the refresh the last ask queued has failed too
  forum.SetListing({{1, 2, t}});
  forum.Set(TopicUrl(1), Topic(3));
  const int read = forum.Asked(kListing + "0");
  const int asked = forum.Asked(TopicUrl(1));
  ASSERT_TRUE(forum.WaitFor(kListing + "0", read + 2, 4s));
  answer = topics->Get(1);
  EXPECT_EQ(answer.state.kind, TopicKind::kFound);
  EXPECT_EQ(answer.state.facts.replies, 3);
  EXPECT_EQ(forum.Asked(TopicUrl(1)), asked);
}

// The listing is read just before each of the program's passes, once their pace is steady, so
// that a reply made after one pass is read by the next.
TEST_F(ListingRefreshTest, TheListingIsReadJustBeforeEachPass) {
  const int64_t t = Now() - 1000;
  forum.Set(TopicUrl(1), Topic(1));
  forum.SetListing({{1, 1, t}});
  auto topics = Topics(&kListed, 30, 3600, 2);
  const auto start = Clock::now();
  std::vector<Clock::time_point> passes;
  for (int pass = 0; pass < 8; ++pass) {
    std::this_thread::sleep_until(start + pass * 2s);
    passes.push_back(Clock::now());
    EXPECT_EQ(topics->Get(1).state.facts.replies, pass >= 6 ? pass - 4 : 1) << pass;
    // A reply after the sixth and the seventh pass.
    if (pass >= 5) {
      forum.Set(TopicUrl(1), Topic(pass - 3));
      forum.SetListing({{1, pass - 3, t + pass}});
    }
  }
  const auto readings = forum.TimesOf(kListing);
  for (size_t pass = 5; pass < passes.size(); ++pass) {
    const bool readBefore = std::any_of(readings.begin(), readings.end(), [&](auto at) {
      return at <= passes[pass] && passes[pass] - at <= 700ms;
    });
    EXPECT_TRUE(readBefore) << pass;
  }
}

// Topics the listing vouches for are still asked now and then, one at a time, spaced evenly.
TEST_F(ListingRefreshTest, EachTopicIsRecheckedSpacedOut) {
  const int64_t t = Now() - 1000;
  std::vector<Line> lines;
  const std::vector<uint32_t> ids = {1, 2, 3, 4};
  for (const uint32_t id : ids) {
    forum.Set(TopicUrl(id), Topic(1));
    lines.push_back({id, 1, t - id});
  }
  forum.SetListing(lines);
  auto topics = Topics(&kListed, 3600, 2);
  for (const uint32_t id : ids) topics->Get(id);
  AskFor(*topics, ids, 5s);
  for (const uint32_t id : ids) {
    EXPECT_GE(forum.Asked(TopicUrl(id)), 2) << id;
    EXPECT_LE(forum.Asked(TopicUrl(id)), 5) << id;
  }
  // Past the first answers, a recheck every half second (two seconds over four topics).
  const auto times = forum.TimesOf(std::string(kForum) + "/t/");
  for (size_t i = ids.size() + 1; i < times.size(); ++i) {
    EXPECT_GE(times[i] - times[i - 1], 300ms) << i;
  }
}

// Where the engine lists nothing, a topic the program asks at a steady pace is refreshed before
// its next ask, so that the ask gets what the forum said a moment ago, not a pass ago.
TEST_F(ListingRefreshTest, WithoutAListingTheAnswerIsReadyBeforeTheProgramAsks) {
  forum.Set(TopicUrl(1), Topic(1));
  auto topics = Topics(&kUnlisted, 1);
  for (int ask = 0; ask < 4; ++ask) {
    topics->Get(1);
    std::this_thread::sleep_for(1500ms);
  }
  // Each reply comes after the refresh an ask starts, and shows at the next ask.
  for (int replies = 2; replies < 5; ++replies) {
    ASSERT_EQ(topics->Get(1).state.facts.replies, replies - 1);
    std::this_thread::sleep_for(200ms);
    forum.Set(TopicUrl(1), Topic(replies));
    std::this_thread::sleep_for(1300ms);
  }
  EXPECT_EQ(topics->Get(1).state.facts.replies, 4);
  EXPECT_EQ(forum.Asked(kListing + "0"), 0);
}

}  // namespace
