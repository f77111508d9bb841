// Engine answers no forum should send: the bridge says so with a failure status or reads what
// can be read safely, and never calls a topic gone because of them.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "checker/fake_engine.h"

namespace {

// Hands a bridge replies that no working engine gives and compares what it answers. A table of
// replies drives one parameterised Discourse test; the other tests cross intercepted pages with
// four engines, or try redirects, slugs with path steps in them and an engine that hangs. A test
// sets its replies on a FakeEngine by exact path, then builds a TestBridge on that engine's
// Forum() address and asks it. Expected answers have two halves around a bar, title and then
// count: a status, with the value after a colon on success.
struct BadAnswer {
  std::string name;
  FakeReply reply;
  std::string answers;  // as TestBridge::Both gives them
};

// GoogleTest finds this by argument lookup when it prints a parameter; without it a failure would
// show the struct as raw bytes.
void PrintTo(const BadAnswer& answer, std::ostream* out) {
  *out << answer.name;
}

FakeReply Json(std::string body) {
  return Status(200, std::move(body));
}

FakeReply Way(FakeReply::Way way) {
  FakeReply reply;
  reply.way = way;
  return reply;
}

// Has to stand above the table: its initialisers read this string, and objects in one file are
// initialised in the order of their definitions.
const std::string kLongTitle(10000, 'a');

// A count is posts_count less one: "4" gives 3, and 2147483648 gives 2147483647, the top of a
// signed 32-bit number. In a title a NUL and a newline each become a space, markup stays as it is,
// and 10000 letters are cut to 254.
const BadAnswer kDiscourseAnswers[] = {
    {"NotJson", Status(200, "<html><body>Maintenance</body></html>"), "502|502"},
    {"Empty", Status(200, ""), "502|502"},
    {"AnArray", Json("[1,2]"), "502|502"},
    {"TitleNotText", Json(R"({"title":5,"posts_count":2})"), "502|502"},
    {"NoCount", Json(R"({"title":"T"})"), "502|502"},
    {"EmptyTitle", Json(R"({"title":"","posts_count":2})"), "502|502"},
    {"NegativeCount", Json(R"({"title":"T","posts_count":-3})"), "502|502"},
    {"NoPosts", Json(R"({"title":"T","posts_count":0})"), "502|502"},
    {"AbsurdCount", Json(R"({"title":"T","posts_count":99999999999})"), "502|502"},
    {"FractionalCount", Json(R"({"title":"T","posts_count":2.5})"), "502|502"},
    {"CountWithLetters", Json(R"({"title":"T","posts_count":"4x"})"), "502|502"},
    {"HighestCount", Json(R"({"title":"T","posts_count":2147483648})"), "200:T|200:2147483647"},
    {"NumericStringCount", Json(R"({"title":"T","posts_count":"4"})"), "200:T|200:3"},
    {"NulAndMarkupInTitle", Json(R"({"title":"a\u0000b\n<script>x</script>","posts_count":1})"),
     "200:a b <script>x</script>|200:0"},
    {"LongTitle", Json(R"({"title":")" + kLongTitle + R"(","posts_count":1})"),
     "200:" + kLongTitle.substr(0, 254) + "|200:0"},
    {"Huge", Json(R"({"title":")" + std::string(3 << 20, 'a') + R"(","posts_count":1})"),
     "502|502"},
    {"Hang", Way(FakeReply::Way::kHang), "502|502"},
    {"SlowDrip", Way(FakeReply::Way::kDrip), "502|502"},
};

class BadEngineAnswerTest : public testing::TestWithParam<BadAnswer> {};

TEST_P(BadEngineAnswerTest, IsAFailureOrReadSafely) {
  FakeEngine engine;
  engine.Set("/t/1.json", GetParam().reply);
  TestBridge bridge(EngineByName("discourse"), engine.Forum());
  // One reply backs both halves, so NoCount has to fail the title as well, although its title
  // could be read.
  EXPECT_EQ(bridge.Both(1), GetParam().answers);
}

// The names become parts of test names, so a row's name must be unique and hold nothing but
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Discourse, BadEngineAnswerTest, testing::ValuesIn(kDiscourseAnswers),
                         [](const auto& info) { return info.param.name; });

FakeReply Page(int status, const std::string& fixture,
               std::map<std::string, std::string> headers = {}) {
  FakeReply reply = Status(status, Fixture(fixture));
  reply.contentType = "text/html; charset=utf-8";
  reply.headers = std::move(headers);
  return reply;
}

// What stands between the bridge and a forum answers for it: none of it says a topic is gone.
TEST(BadEngineAnswer, PagesInFrontOfTheForumAreOutagesForEveryEngine) {
  const std::map<std::string, std::string> challenge = {{"cf-mitigated", "challenge"}};
  // A Retry-After turns the answer into 503, the others give 502. The last case puts the challenge
  // header on a page with phpBB's message: the header has to outweigh the body.
  const struct {
    std::string name;
    FakeReply reply;
    std::string answers;
  } cases[] = {
      {"BotShieldChallenge", Page(403, "challenge.html", challenge), "502|502"},
      {"BusyBotShield", Page(503, "challenge.html", {{"Retry-After", "30"}}), "503|503"},
      {"LoginWall", Page(403, "login-wall.html"), "502|502"},
      {"ProxyNotFound", Page(404, "proxy-404.html"), "502|502"},
      {"CaptivePortal", Page(200, "captive-portal.html"), "502|502"},
      {"PhpbbMessageBehindAChallenge", Page(403, "phpbb-no-topic.html", challenge), "502|502"},
  };
  const struct {
    const ForumEngine* engine;
    std::string data;
  } engines[] = {{EngineByName("discourse"), "/t/1.json"},
                 {EngineByName("flarum"), "/api/discussions/1"},
                 {EngineByName("nodebb"), "/api/topic/1"},
                 {EngineByName("phpbb"), "/viewtopic.php?t=1"}};
  for (const auto& engine : engines) {
    for (const auto& c : cases) {
      // A new fake and a new bridge for each of the 24 pairs, so a hold-off or a remembered answer
      // cannot reach the next case.
      FakeEngine forum;
      forum.Set(engine.data, c.reply);
      TestBridge bridge(engine.engine, forum.Forum());
      EXPECT_EQ(bridge.Both(1), c.answers) << engine.data << " " << c.name;
    }
  }
}

TEST(BadEngineAnswer, ARedirectLoopIsAFailure) {
  FakeEngine engine;
  FakeReply loop = Status(302, "");
  // The reply points at its own path, so following it brings the same redirect again and only a
  // limit ends the chain.
  loop.headers["Location"] = engine.Forum() + "/t/1.json";
  engine.Set("/t/1.json", loop);
  TestBridge bridge(EngineByName("discourse"), engine.Forum());
  EXPECT_EQ(bridge.Count(1)->status, 502);
}

TEST(BadEngineAnswer, ARedirectToAnotherSchemeIsNotFollowed) {
  FakeEngine engine;
  FakeReply away = Status(301, "");
  away.headers["Location"] = "file:///etc/passwd";
  engine.Set("/t/1.json", away);
  TestBridge bridge(EngineByName("discourse"), engine.Forum());
  EXPECT_EQ(bridge.Count(1)->status, 502);
}

TEST(BadEngineAnswer, NodebbSlugCannotLeaveTheTopicsPath) {
  FakeEngine engine;
  // Steps such as ".." are dropped, also when written as %2e, and "?", "=" and "#" are escaped.
  // The number in the slug must be the topic's own: topic 2 gets "9/other-topic", so its slug is
  // ignored.
  engine.Set("/api/topic/1", Json(R"({"title":"T","postcount":"2","slug":"1/../../admin?x=1#y"})"));
  engine.Set("/api/topic/2", Json(R"({"title":"T","postcount":"2","slug":"9/other-topic"})"));
  engine.Set("/api/topic/3", Json(R"({"title":"T","postcount":"2","slug":"3/%2e%2E/./.%2e/x.y"})"));
  TestBridge bridge(EngineByName("nodebb"), engine.Forum());
  // The slugs have to be fetched before the clicks, because a click on a topic without data goes
  // to /topic/ID/topic/N.
  for (const int id : {1, 2, 3}) bridge.Both(id);
  EXPECT_EQ(bridge.SentLocation("/forums/index.php?t=1&st=1"),
            engine.Forum() + "/topic/1/admin%3Fx%3D1%23y/2");
  EXPECT_EQ(bridge.SentLocation("/forums/index.php?t=2"), engine.Forum() + "/topic/2/topic/1");
  EXPECT_EQ(bridge.SentLocation("/forums/index.php?t=3"), engine.Forum() + "/topic/3/x.y/1");
}

// A click never waits for the engine: without the topic's data NodeBB's own redirect from the
// id finds the page.
TEST(BadEngineAnswer, ANodebbClickIsAnsweredAtOnceWhileTheEngineHangs) {
  FakeEngine engine;
  FakeReply hang;
  hang.way = FakeReply::Way::kHang;
  engine.Set("/api/topic/5", hang);
  TestBridge bridge(EngineByName("nodebb"), engine.Forum());
  EXPECT_EQ(bridge.SentLocation("/forums/index.php?t=5&st=3"), engine.Forum() + "/topic/5/topic/4");
  // This waits for the failed fetch, so the click after it shows that a known failure changes
  // nothing. The last number is st plus one: st=3 gives 4, no st gives 1.
  EXPECT_EQ(bridge.Count(5)->status, 502);
  EXPECT_EQ(bridge.SentLocation("/forums/index.php?t=5"), engine.Forum() + "/topic/5/topic/1");
}

}  // namespace
