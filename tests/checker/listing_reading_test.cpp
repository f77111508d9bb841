// The engines' listings of recently active topics, read from fixtures written as each engine's
// sources say it answers (fixtures/README.md names them), from pages the fakes write, and from
// answers no engine should send.
#include "checker/engines/reading/listing_reading.h"

#include <gtest/gtest.h>

#include <ostream>

#include "checker/engines/engine_list.h"
#include "checker/fake_engine.h"
#include "checker/listing_bodies.h"

// Kept outside the unnamed namespace so that the comparison of vectors, made inside the standard
// library, finds it through the type's own namespace. A missing count equals only another missing
// count, not 0.
static bool operator==(const ListedTopic& a, const ListedTopic& b) {
  return a.id == b.id && a.replies == b.replies && a.lastActivity == b.lastActivity &&
         a.pinned == b.pinned;
}

// GoogleTest calls this for the topics in a failed comparison. A missing field prints as "none",
// so it can't be mistaken for a 0 in the message.
static void PrintTo(const ListedTopic& topic, std::ostream* out) {
  *out << "{" << topic.id << ", "
       << (topic.replies ? std::to_string(*topic.replies) : std::string("none")) << ", "
       << (topic.lastActivity ? std::to_string(*topic.lastActivity) : std::string("none")) << ", "
       << (topic.pinned ? "pinned" : "in order") << "}";
}

namespace {

const std::string kJsonEngines[] = {"discourse", "flarum", "nodebb", "vanilla", "misago", "lemmy"};
constexpr std::nullopt_t kNone = std::nullopt;

// Gives the engine's reader a successful answer with this body. Nothing means that the body is no
// listing, while an empty vector means a listing without topics; the tests below rely on that
// difference. The engine has to be a name EngineByName knows, as its result is used at once.
std::optional<std::vector<ListedTopic>> Read(const std::string& engine, std::string body) {
  EngineReply reply;
  reply.status = 200;
  reply.body = std::move(body);
  reply.contentType = "application/json; charset=utf-8";
  return EngineByName(engine)->readListing(reply);
}

// Topics 1 and 2 are those of the topic fixtures; 2024-01-05T12:30:00Z is 1704457800.
TEST(JsonListing, EachEngineReadsItsOwnListing) {
  // The expected topics stand in the order of the page, pinned ones included, so a reader that
  // sorted them or moved the pinned ones would fail. Counts are replies in each row, whatever unit
  // the engine's page uses.
  const struct {
    std::string engine;
    std::vector<ListedTopic> topics;
  } cases[] = {
      // The globally pinned topic leads; the rest by their last bump, not their last post.
      {"discourse",
       {{7, 0, 1698912000, true},
        {1, 1234, 1704457800, false},
        {42, 2, 1704452533, false},
        {2, 0, 1704412799, false}}},
      // A sticky discussion stays in its place under an asked-for sort; the users' and tags'
      // counts and ids in `included` are not the discussions'.
      {"flarum",
       {{1, 1234, 1704457800, false},
        {2, 0, 1704356130, false},
        {12, 3, 1704276000, true},
        {9, 16, 1703972700, false}}},
      // 1.4: every number a string, times in milliseconds.
      {"nodebb",
       {{1, 1234, 1704457800, false}, {2, 0, 1704412799, false}, {3, 1, 1704276000, true}}},
      {"vanilla",
       {{3, 0, 1696154400, true},
        {1, 1234, 1704457800, false},
        {8, 5, 1704445811, false},
        {2, 0, 1704392400, false}}},
      // Weight 2 leads the first page; weight 1 (pinned in its category) keeps its place.
      {"misago",
       {{4, 0, 1693555200, true},
        {1, 1234, 1704457800, false},
        {6, 16, 1704448800, true},
        {2, 0, 1704392400, false}}},
      // Featured on the instance leads; featured in its community keeps its place.
      {"lemmy",
       {{101, 12, 1704175200, true},
        {1, 1234, 1704457800, false},
        {57, 30, 1704452533, true},
        {2, 0, 1704412799, false}}},
  };
  // The optional is compared with the vector directly, so a fixture refused as a whole fails here
  // as a mismatch and the other engines are still checked.
  for (const auto& c : cases) {
    EXPECT_EQ(Read(c.engine, Fixture(c.engine + "-listing.json")), c.topics) << c.engine;
  }
}

// The same count in an engine's topic answer and in its listing is the same number of replies.
TEST(JsonListing, CountsAsTheTopicsOwnAnswerCounts) {
  // Both bodies of a row carry the number 7 in the engine's own field. The table doesn't say how
  // many replies that makes, only that the two readers have to agree: if one took off the opening
  // post and the other didn't, they would give 6 and 7.
  const struct {
    std::string engine, topic, listing;
  } cases[] = {
      {"discourse", R"({"title":"T","posts_count":7})",
       R"({"topic_list":{"topics":[{"id":1,"posts_count":7}]}})"},
      {"flarum", R"({"data":{"attributes":{"title":"T","commentCount":7}}})",
       R"({"data":[{"id":"1","attributes":{"commentCount":7}}]})"},
      {"nodebb", R"({"titleRaw":"T","postcount":"7"})",
       R"({"topics":[{"tid":"1","postcount":"7"}]})"},
      {"vanilla", R"({"name":"T","countComments":7})", R"([{"discussionID":1,"countComments":7}])"},
      {"misago", R"({"title":"T","replies":7})", R"({"results":[{"id":1,"replies":7}]})"},
      {"lemmy", R"({"post_view":{"post":{"name":"T"},"counts":{"comments":7}}})",
       R"({"posts":[{"post":{"id":1},"counts":{"comments":7}}]})"},
  };
  for (const auto& c : cases) {
    EngineReply topic;
    topic.status = 200;
    topic.body = c.topic;
    const TopicState state =
        ReadTopicReply(*EngineByName(c.engine), ForumSite{"http://127.0.0.1"}, 1, topic);
    ASSERT_EQ(state.kind, TopicKind::kFound) << c.engine;
    const auto listed = Read(c.engine, c.listing);
    // Stops the test before front() is called on a listing that was refused or came out empty.
    ASSERT_TRUE(listed && listed->size() == 1) << c.engine;
    // The listed count is optional and the topic's is a plain number, so an entry whose count was
    // not read fails here too.
    EXPECT_EQ(listed->front().replies, state.facts.replies) << c.engine;
  }
}

// The count of 3 posts is 2 replies, and 1704457800999 milliseconds become 1704457800 seconds: the
// rest is cut off, not rounded up to the next second. The same goes for the half second in Lemmy's
// time.
TEST(JsonListing, ForeignShapesOfTheSameEngineRead) {
  // NodeBB since 1.10 writes numbers, and its pinned mark as 0 or 1.
  EXPECT_EQ(Read("nodebb", R"({"topics":[{"tid":5,"postcount":3,"lastposttime":1704457800999,)"
                           R"("pinned":1},{"tid":6,"postcount":1,"lastposttime":1704457000000,)"
                           R"("pinned":0}]})"),
            (std::vector<ListedTopic>{{5, 2, 1704457800, true}, {6, 0, 1704457000, false}}));
  // Lemmy 0.18 writes its times without a zone, in UTC.
  EXPECT_EQ(
      Read("lemmy", R"({"posts":[{"post":{"id":9,"featured_local":false},)"
                    R"("counts":{"comments":4,"newest_comment_time":"2024-01-05T12:30:00.5"}}]})"),
      (std::vector<ListedTopic>{{9, 4, 1704457800, false}}));
}

// Pages are numbered from 0 here, whatever the engine does. Page 2 stays 2 for Discourse, becomes
// an offset of 2 * 50 = 100 for Flarum, and page 1 becomes 2 for Vanilla and Lemmy. NodeBB's last
// address is for page 9, and page 10 has none. The site has a path, /sub, which each address has
// to keep.
TEST(JsonListing, ListingAddresses) {
  const ForumSite site{"https://forum.example/sub"};
  const struct {
    std::string engine;
    int page;
    std::string address;
  } cases[] = {
      {"discourse", 0, "https://forum.example/sub/latest.json?order=activity&page=0"},
      {"discourse", 2, "https://forum.example/sub/latest.json?order=activity&page=2"},
      {"flarum", 0,
       "https://forum.example/sub/api/discussions?sort=-lastPostedAt&page%5Blimit%5D=50"
       "&page%5Boffset%5D=0"},
      {"flarum", 2,
       "https://forum.example/sub/api/discussions?sort=-lastPostedAt&page%5Blimit%5D=50"
       "&page%5Boffset%5D=100"},
      {"nodebb", 0, "https://forum.example/sub/api/recent?page=1"},
      {"nodebb", 9, "https://forum.example/sub/api/recent?page=10"},
      {"nodebb", 10, ""},
      {"vanilla", 0,
       "https://forum.example/sub/api/v2/discussions?sort=-dateLastComment&limit=50&page=1"},
      {"vanilla", 1,
       "https://forum.example/sub/api/v2/discussions?sort=-dateLastComment&limit=50&page=2"},
      {"misago", 0, "https://forum.example/sub/api/threads/?list=all&page=1"},
      {"misago", 3, "https://forum.example/sub/api/threads/?list=all&page=4"},
      {"lemmy", 0,
       "https://forum.example/sub/api/v3/post/list?sort=NewComments&type_=All&limit=50&page=1"},
      {"lemmy", 1,
       "https://forum.example/sub/api/v3/post/list?sort=NewComments&type_=All&limit=50&page=2"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EngineByName(c.engine)->listingUrl(site, c.page), c.address)
        << c.engine << " " << c.page;
  }
  // A page below the first has no address in any of these engines; an empty string says so.
  for (const auto& engine : kJsonEngines) {
    EXPECT_EQ(EngineByName(engine)->listingUrl(site, -1), "") << engine;
    EXPECT_FALSE(EngineByName(engine)->listing.empty()) << engine;
  }
}

// The offset is taken off the written time: 15:30 at +03:00 is 12:30 in UTC, and 07:00 at -05:30
// is 07:00 + 5:30 = 12:30 as well. Fractions are dropped, and a time without a zone is taken as
// UTC. The whole text has to fit the form, so a space at either end or a digit missing from the
// month is enough to refuse it.
TEST(IsoSeconds, ReadsTheFormsEnginesWrite) {
  const struct {
    std::string text;
    // Optional, because no number is free to mean failure: -1 is the last second of 1969. The
    // values also reach 2147483648, one more than a signed 32-bit number holds.
    std::optional<int64_t> seconds;
  } cases[] = {
      {"2024-01-05T12:30:00Z", 1704457800},
      {"2024-01-05T12:30:00.123Z", 1704457800},
      {"2024-01-05T12:30:00.999999999Z", 1704457800},
      {"2024-01-05T12:30:00+00:00", 1704457800},
      {"2024-01-05T15:30:00+03:00", 1704457800},
      {"2024-01-05T15:30:00+0300", 1704457800},
      {"2024-01-05T07:00:00.25-05:30", 1704457800},
      {"2024-01-05T12:30:00", 1704457800},
      {"2024-01-05T12:30:00.654321", 1704457800},
      {"1970-01-01T00:00:00Z", 0},
      {"1969-12-31T23:59:59Z", -1},
      {"2000-02-29T00:00:00Z", 951782400},
      {"2024-02-29T23:59:59Z", 1709251199},
      {"2038-01-19T03:14:08Z", 2147483648},
      {"", kNone},
      {"2024-01-05", kNone},
      {"2024-01-05 12:30:00Z", kNone},
      {"2024-01-05T12:30Z", kNone},
      {"2024-1-05T12:30:00Z", kNone},
      {"2024/01/05T12:30:00Z", kNone},
      {"2024-00-05T12:30:00Z", kNone},
      {"2024-13-05T12:30:00Z", kNone},
      {"2024-01-00T12:30:00Z", kNone},
      {"2024-04-31T12:30:00Z", kNone},
      {"2023-02-29T12:30:00Z", kNone},
      {"1900-02-29T12:30:00Z", kNone},
      {"2024-01-05T24:00:00Z", kNone},
      {"2024-01-05T12:60:00Z", kNone},
      {"2024-01-05T12:30:60Z", kNone},
      {"2024-01-05T12:30:00.Z", kNone},
      {"2024-01-05T12:30:00,5Z", kNone},
      {"2024-01-05T12:30:00+03", kNone},
      {"2024-01-05T12:30:00+3:00", kNone},
      {"2024-01-05T12:30:00+03:0", kNone},
      {"2024-01-05T12:30:00+03:00:00", kNone},
      {"2024-01-05T12:30:00+24:00", kNone},
      {"2024-01-05T12:30:00+03:60", kNone},
      {"2024-01-05T12:30:00ZZ", kNone},
      {"2024-01-05T12:30:00Z ", kNone},
      {" 2024-01-05T12:30:00Z", kNone},
      {"2024-01-05T12:30:00 UTC", kNone},
      {"+2024-01-05T12:30:00Z", kNone},
      {"1704457800", kNone},
  };
  // The text is printed in quotes because some cases differ from a good one only by a space, and
  // one is empty.
  for (const auto& c : cases) EXPECT_EQ(IsoSeconds(c.text), c.seconds) << '"' << c.text << '"';
}

TEST(JsonListing, AnswersThatAreNoListingReadAsNone) {
  // Valid JSON, and an array on the outside as Vanilla's listing is, yet it has to be refused
  // there as well.
  const std::string deep = std::string(100, '[') + std::string(100, ']');
  for (const auto& engine : kJsonEngines) {
    // The last two bodies are the engine's own page spoiled: one has a letter after its end, the
    // other stops after 40 characters. Topics read before the damage must not be returned as a
    // shorter listing. The body with "topics", "data", "results" and "posts" has the right names
    // over values that are not arrays.
    for (const std::string& body :
         {std::string(), std::string("<!DOCTYPE html><html><body>Just a moment...</body></html>"),
          std::string(R"({"errors":["The requested URL or resource could not be found."]})"),
          std::string(R"({"topics":{"1":{"tid":1}},"data":{},"results":null,"posts":"none"})"),
          std::string("42"), deep, JsonListingBody(engine, {{1, 2, 3, false}}) + "x",
          JsonListingBody(engine, {{1, 2, 3, false}}).substr(0, 40)}) {
      EXPECT_EQ(Read(engine, body), std::nullopt) << engine << ": " << body.substr(0, 60);
    }
    // A page in the right shape with no topics is a listing all the same, so it reads as an empty
    // vector and not as nothing.
    EXPECT_EQ(Read(engine, JsonListingBody(engine, {})), std::vector<ListedTopic>{}) << engine;
  }
  // Only the answer itself is Vanilla's list: an array elsewhere is not.
  EXPECT_EQ(Read("vanilla", R"({"discussions":[{"discussionID":1}]})"), std::nullopt);
}

// The page holds 5000 topics, and the first kMostListed of them have to come back in page order.
// The bound must stay at or below 5000, or the expected range would run past the end of the
// vector.
TEST(JsonListing, KeepsAtMostTheBoundWhateverThePageHolds) {
  std::vector<ListedTopic> many;
  // Counts repeat from 0 to 6 and times fall by a second for each topic, so keeping the wrong ones
  // or changing the order shows.
  for (uint32_t id = 1; id <= 5000; ++id)
    many.push_back({id, id % 7, int64_t{1704457800} - id, false});
  for (const auto& engine : kJsonEngines) {
    const auto topics = Read(engine, JsonListingBody(engine, many));
    ASSERT_TRUE(topics) << engine;
    EXPECT_EQ(*topics, std::vector<ListedTopic>(many.begin(), many.begin() + kMostListed))
        << engine;
  }
}

TEST(JsonListing, EntriesWithoutAReadableIdAreLeftOutAndTwiceIsTwice) {
  // A usable id is a whole number from 1 to 4294967295; 4294967296 no longer fits 32 bits. Entries
  // with any other id, and those that are not objects, are dropped without spoiling the rest of
  // the page.
  const std::string entries =
      R"({"id":5,"posts_count":2,"bumped_at":"2024-01-05T12:30:00Z"},)"
      R"({"title":"no id","posts_count":9},{"id":"five","posts_count":9},{"id":0},{"id":-3},)"
      R"({"id":4294967296},{"id":1.5},{"id":null},7,"text",[{"id":8}],)"
      R"({"id":6,"posts_count":"12","bumped_at":"2024-01-05 12:00"},)"
      R"({"id":5,"posts_count":3,"bumped_at":"2024-01-05T12:31:00Z","posters":[{"id":99}]},)"
      R"({"id":4294967295,"posts_count":0,"pinned":"yes"})";
  // A field that can't be read costs only itself: topic 6 keeps its 12 - 1 = 11 replies though its
  // time is malformed. Zero posts would make -1 replies, so that count reads as missing, and "yes"
  // is not a pinned mark. Topic 5 stays in twice, each time with its own count and time.
  EXPECT_EQ(Read("discourse", R"({"topic_list":{"topics":[)" + entries + "]}}"),
            (std::vector<ListedTopic>{{5, 1, 1704457800, false},
                                      {6, 11, kNone, false},
                                      {5, 2, 1704457860, false},
                                      {4294967295, kNone, kNone, false}}));
}

TEST(JsonListing, FieldsElsewhereInTheAnswerAreNotTheEntries) {
  // Lemmy's creator and community have ids of their own; a post nested deeper is not an entry.
  EXPECT_EQ(Read("lemmy", R"({"posts":[{"creator":{"id":3},"counts":{"comments":2},)"
                          R"("post":{"id":4,"embed":{"post":{"id":5}}}}],)"
                          R"("post":{"id":6},"more":{"posts":[{"post":{"id":7}}]}})"),
            (std::vector<ListedTopic>{{4, 2, kNone, false}}));
  // A deeply nested value inside an entry is passed over, not refused.
  const std::string nested = std::string(50, '[') + std::string(50, ']');
  EXPECT_EQ(Read("misago", R"({"results":[{"acl":)" + nested + R"(,"id":3,"replies":1}]})"),
            (std::vector<ListedTopic>{{3, 1, kNone, false}}));
}

// The topics cover what a page may hold: a time of 0, which is a real time and not a missing one,
// an id above 2147483647, missing fields and a topic listed twice. Writer and reader have to undo
// each other's units, so that 3 replies written as 4 posts come back as 3.
TEST(JsonListingBody, RoundTripsThroughEachEnginesReader) {
  const std::vector<ListedTopic> topics = {
      {12, 3, 1704276000, true},        {1, 1234, 1704457800, false}, {7, 0, 0, false},
      {4000000000, kNone, kNone, true}, {2, 5, kNone, false},         {1, 1235, 1704457900, false}};
  for (const auto& engine : kJsonEngines) {
    EXPECT_EQ(Read(engine, JsonListingBody(engine, topics)), topics) << engine;
  }
  // Engines without a JSON layout give an empty string even when there are topics to write;
  // ListingBody turns to RSS on that.
  EXPECT_EQ(JsonListingBody("xenforo", topics), "");
  EXPECT_EQ(JsonListingBody("phpbb", topics), "");
}

}  // namespace
