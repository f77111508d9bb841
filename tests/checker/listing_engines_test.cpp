// The listing rules of the bridge against each engine's own listing, read by the engine's real
// reader: its counts in the engine's unit, its times in the engine's format, its pinned flag
// where it has one, and its topics answering as the engine's do. The cases of an engine run side
// by side, each on a forum and a bridge of its own, as they spend their time waiting for
// readings a second apart.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "checker/engines/engine_list.h"
#include "checker/fake_engine.h"
#include "checker/forum_stand_in.h"
#include "checker/listing_bodies.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr char kForum[] = "http://127.0.0.1:9";

struct ListingEngine {
  std::string name;
  bool counts;  // its listing tells each topic's count
  bool pinned;  // and marks the pinned ones
  // The page fixture its topics answer with (fixtures/README.md), marks filled in; empty for an
  // engine with an interface, whose NAME-2.json is a topic before a reply and NAME-1.json after.
  std::string page = {};
};

void PrintTo(const ListingEngine& engine, std::ostream* out) {
  *out << engine.name;
}

const ListingEngine kEngines[] = {
    {"discourse", true, true},
    {"flarum", true, true},
    {"nodebb", true, true},
    {"vanilla", true, true},
    {"misago", true, true},
    {"lemmy", true, true},
    {"xenforo", true, false, "xenforo-thread.html"},
    {"smf", false, false, "smf-topic.html"},
};

// A page fixture as the engine prints topic `id` with `replies` replies.
std::string FilledPage(const std::string& fixture, uint32_t id, int replies) {
  const std::string title = "Topic " + std::to_string(id);
  const std::pair<std::string, std::string> marks[] = {
      {"@ID@", std::to_string(id)},
      {"@TITLE_HTML@", title},
      {"@TITLE_JSON@", title},
      {"@COUNT@", std::to_string(replies)},
      {"@SMF_NUMBER@", " #" + std::to_string(replies) + " "},
  };
  std::string page = Fixture(fixture);
  for (const auto& [mark, value] : marks) {
    for (size_t at = page.find(mark); at != std::string::npos; at = page.find(mark, at)) {
      page.replace(at, mark.size(), value);
    }
  }
  return page;
}

// One engine's forum as a case meets it: topics answering as the engine's do, and its listing.
class EngineForum {
 public:
  explicit EngineForum(const ListingEngine& row) : row_(row), engine_(*EngineByName(row.name)) {}

  const ListingEngine& Row() const { return row_; }
  std::string TopicUrl(uint32_t id) const { return TopicDataUrl(engine_, site_, id); }
  std::string ListingUrl(int page = 0) const { return engine_.listingUrl(site_, page); }
  int Asked(uint32_t id) { return forum_.Asked(TopicUrl(id)); }
  int Readings(int page = 0) { return forum_.Asked(ListingUrl(page)); }
  // Waits for topic `id`, or the listing, to be asked `count` times in all.
  bool WaitForTopic(uint32_t id, int count) { return forum_.WaitFor(TopicUrl(id), count, 4s); }
  bool WaitForReading(int count) { return forum_.WaitFor(ListingUrl(), count, 4s); }

  EngineReply Answer(uint32_t id, bool replied) const {
    if (row_.page.empty()) {
      EngineReply reply = Reply(200, Fixture(row_.name + (replied ? "-1.json" : "-2.json")));
      reply.contentType = "application/json; charset=utf-8";
      return reply;
    }
    EngineReply reply = Reply(200, FilledPage(row_.page, id, replied ? 4 : 3));
    reply.contentType = "text/html; charset=utf-8";
    return reply;
  }
  // The count the engine reads from that answer.
  int64_t Replies(uint32_t id, bool replied) const {
    return ReadTopicReply(engine_, site_, id, Answer(id, replied)).facts.replies;
  }
  void SetTopic(uint32_t id, bool replied) { forum_.Set(TopicUrl(id), Answer(id, replied)); }
  // The topic as the listing shows it with that answer's count.
  ListedTopic Listed(uint32_t id, bool replied, int64_t at, bool pinned = false) const {
    return {id, Replies(id, replied), at, pinned};
  }
  void SetListing(const std::vector<ListedTopic>& topics) {
    forum_.Set(ListingUrl(), Reply(200, ListingBody(row_.name, topics)));
  }
  void SetListingAnswer(EngineReply reply) { forum_.Set(ListingUrl(), std::move(reply)); }
  // The same topics in the shape of the other kind of listing (RSS for a JSON one and back).
  std::string OtherShape(const std::vector<ListedTopic>& topics) const {
    const bool json = !JsonListingBody(row_.name, {}).empty();
    return ListingBody(json ? "xenforo" : "discourse", topics);
  }

  std::unique_ptr<EngineTopics> Watching(const std::vector<uint32_t>& ids, int cache) {
    return ::Watching(engine_, site_, forum_, ids, cache);
  }

 private:
  const ListingEngine& row_;
  const ForumEngine& engine_;
  const ForumSite site_{kForum};
  Forum forum_;  // outlives the bridge a case makes of it
};

// Asks for `id` as the program does until the bridge answers `replies`, at most `patience`.
bool AnswersCount(EngineTopics& topics, uint32_t id, int64_t replies,
                  Clock::duration patience = 4s) {
  for (const auto until = Clock::now() + patience; Clock::now() < until;) {
    if (topics.Get(id).state.facts.replies == replies) return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

// A reply shows in the listing (for SMF, whose feed counts nothing, as a newer time): the topic
// is asked again long before its cache time, and the listed topic that did not move is not.
void AReplyOnAListedTopicIsAskedFor(EngineForum& forum) {
  const int64_t t = Now() - 1000;
  for (const uint32_t id : {1, 2}) forum.SetTopic(id, false);
  forum.SetListing({forum.Listed(1, false, t), forum.Listed(2, false, t - 10)});
  const auto topics = forum.Watching({1, 2}, 30);
  // Settled: a topic listed without a count is asked once more, after the first reading that
  // saw it read, to confirm the listing.
  ASSERT_TRUE(forum.WaitForReading(3));
  const int before = forum.Asked(1);
  const int beforeOther = forum.Asked(2);
  // A listed count that agrees with the topic's own answer vouches for it at once: the engine's
  // listing counts in the unit of its topics' answers.
  EXPECT_EQ(before, forum.Row().counts ? 1 : 2);

  forum.SetTopic(1, true);
  forum.SetListing({forum.Listed(1, true, t + 5), forum.Listed(2, false, t - 10)});
  ASSERT_TRUE(forum.WaitForTopic(1, before + 1));
  EXPECT_TRUE(AnswersCount(*topics, 1, forum.Replies(1, true)));
  AskFor(*topics, {1, 2}, 1s);
  EXPECT_EQ(forum.Asked(1), before + 1);
  EXPECT_EQ(forum.Asked(2), beforeOther);
}

// Topic 9 is never listed, but each reading reaches back to the one before: three readings
// later it is still not asked again, where an answer nothing vouched for would have been asked
// two seconds old (a cache time and a listing span).
void ATopicBelowTheWatermarkIsNotAsked(EngineForum& forum) {
  const int64_t t = Now() - 1000;
  for (const uint32_t id : {1, 9}) forum.SetTopic(id, false);
  forum.SetListing({forum.Listed(1, false, t), forum.Listed(2, false, t - 10)});
  const auto topics = forum.Watching({1}, 1);
  // Read after the first reading began, so that the next, joining up with it, vouches for it.
  ASSERT_EQ(topics->Get(9).state.kind, TopicKind::kFound);
  AskFor(*topics, {1, 9}, 3500ms);
  EXPECT_GE(forum.Readings(), 3);
  EXPECT_EQ(forum.Asked(9), 1);
}

// Topic 1 is pinned far below the rest. Once it alone is older than the last reading, the
// readings no longer join up, and the unlisted topic 9 is asked; topic 1's own reply is seen.
void APinnedEntryPlacesNothingButItsOwnMoveIsSeen(EngineForum& forum) {
  const int64_t t = Now() - 1000;
  for (const uint32_t id : {1, 9}) forum.SetTopic(id, false);
  forum.SetListing({forum.Listed(1, false, t - 900, true), forum.Listed(2, false, t)});
  const auto topics = forum.Watching({1}, 1);
  ASSERT_EQ(topics->Get(9).state.kind, TopicKind::kFound);
  ASSERT_TRUE(forum.WaitForReading(2));

  forum.SetListing({forum.Listed(1, false, t - 900, true), forum.Listed(3, false, t + 20)});
  const int askedFor1 = forum.Asked(1);
  for (const auto until = Clock::now() + 4s; forum.Asked(9) < 2 && Clock::now() < until;) {
    AskFor(*topics, {1, 9}, 100ms, 100ms);
  }
  EXPECT_EQ(forum.Asked(9), 2);
  // The reading looked for older entries on its next page, which is not there; the pinned topic,
  // listed as before, was not asked.
  EXPECT_GE(forum.Readings(1), 1);
  EXPECT_EQ(forum.Asked(1), askedFor1);

  forum.SetTopic(1, true);
  forum.SetListing({forum.Listed(1, true, t + 30, true), forum.Listed(3, false, t + 20)});
  EXPECT_TRUE(AnswersCount(*topics, 1, forum.Replies(1, true)));
}

// The listing stops reading: its topics are asked directly once their answers are a cache time
// old. The listing that is not the engine's own shows topic 1 as before, so that a reading of it
// would keep vouching for the old count.
void FallsBackWhenTheListingAnswers(EngineForum& forum, EngineReply failed) {
  const int64_t t = Now() - 1000;
  forum.SetTopic(1, false);
  forum.SetListing({forum.Listed(1, false, t)});
  const auto topics = forum.Watching({1}, 1);
  ASSERT_TRUE(forum.WaitForReading(2));
  forum.SetListingAnswer(std::move(failed));
  forum.SetTopic(1, true);
  EXPECT_TRUE(AnswersCount(*topics, 1, forum.Replies(1, true)));
}

void ABadGatewayListingFallsBack(EngineForum& forum) {
  FallsBackWhenTheListingAnswers(forum, Reply(502, "<html><body>Bad Gateway</body></html>"));
}

void AListingNotInTheEnginesShapeFallsBack(EngineForum& forum) {
  const int64_t t = Now() - 1000;
  FallsBackWhenTheListingAnswers(forum,
                                 Reply(200, forum.OtherShape({forum.Listed(1, false, t + 5)})));
}

// The listing claims fewer replies than the topic has: the topic is asked once, and its own
// count stands over the readings after.
void ALowerCountIsCheckedOnce(EngineForum& forum) {
  const int64_t t = Now() - 1000;
  forum.SetTopic(1, true);
  const int64_t replies = forum.Replies(1, true);
  forum.SetListing({forum.Listed(1, true, t)});
  const auto topics = forum.Watching({1}, 30);
  const int before = forum.Asked(1);
  forum.SetListing({{1, replies - 1, t + 5}});
  ASSERT_TRUE(forum.WaitForTopic(1, before + 1));
  const int readings = forum.Readings();
  AskFor(*topics, {1}, 2500ms);
  EXPECT_GE(forum.Readings(), readings + 2);
  EXPECT_EQ(forum.Asked(1), before + 1);
  EXPECT_EQ(topics->Get(1).state.facts.replies, replies);
}

struct Case {
  const char* what;
  bool (*applies)(const ListingEngine& engine);
  void (*run)(EngineForum& forum);
};

bool Always(const ListingEngine&) {
  return true;
}
bool Counts(const ListingEngine& engine) {
  return engine.counts;
}
bool Pins(const ListingEngine& engine) {
  return engine.pinned;
}

const Case kCases[] = {
    {"a reply on a listed topic", Always, AReplyOnAListedTopicIsAskedFor},
    {"a topic below the watermark", Always, ATopicBelowTheWatermarkIsNotAsked},
    {"a pinned topic", Pins, APinnedEntryPlacesNothingButItsOwnMoveIsSeen},
    {"a listing answering 502", Always, ABadGatewayListingFallsBack},
    {"a listing not in the engine's shape", Always, AListingNotInTheEnginesShapeFallsBack},
    {"a listing with a lower count", Counts, ALowerCountIsCheckedOnce},
};

class ListingEngineTest : public testing::TestWithParam<ListingEngine> {};

// What the cases stand on: the engine reads its topics' answers before and after a reply, and
// its listing tells counts and pinned marks as the table says.
TEST_P(ListingEngineTest, ReadsItsTopicsAndItsListing) {
  const ListingEngine& row = GetParam();
  const EngineForum forum(row);
  const ForumEngine& engine = *EngineByName(row.name);
  EXPECT_LT(forum.Replies(1, false), forum.Replies(1, true));
  for (const bool replied : {false, true}) {
    EXPECT_EQ(ReadTopicReply(engine, {kForum}, 1, forum.Answer(1, replied)).kind,
              TopicKind::kFound);
  }
  const auto listed = engine.readListing(Reply(200, ListingBody(row.name, {{1, 5, Now(), true}})));
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ((*listed)[0].replies.has_value(), row.counts);
  EXPECT_EQ((*listed)[0].pinned, row.pinned);
  EXPECT_FALSE(engine.readListing(Reply(200, forum.OtherShape({{1, 5, Now()}}))));
}

TEST_P(ListingEngineTest, FollowsItsListing) {
  const ListingEngine& row = GetParam();
  std::vector<std::jthread> runs;
  for (const Case& c : kCases) {
    if (!c.applies(row)) continue;
    runs.emplace_back([&row, &c] {
      SCOPED_TRACE(c.what);
      EngineForum forum(row);
      c.run(forum);
    });
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, ListingEngineTest, testing::ValuesIn(kEngines),
                         [](const auto& info) { return info.param.name; });

}  // namespace
