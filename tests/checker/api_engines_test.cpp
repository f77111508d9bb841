// The bridge against fakes of the engines with an interface of their own, each answering as its
// engine's sources say it does (fixtures/README.md names them): one table of topics and outages
// an engine, and where its clicks go.
#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "checker/fake_engine.h"

namespace {

// "Как подключить сокет" and "Q&A <b>bold</b> — тест" in Windows-1251, and a title of 300 "ж"
// cut to the 254 bytes the program keeps.
const std::string kTitle1 =
    "\xCA\xE0\xEA \xEF\xEE\xE4\xEA\xEB\xFE\xF7\xE8\xF2\xFC \xF1\xEE\xEA\xE5\xF2";
const std::string kTitle2 = "Q&A <b>bold</b> \x97 \xF2\xE5\xF1\xF2";
const std::string kLongTitle(254, '\xE6');
const std::string kGone = "200:|200:-1";
const std::string kNoAnswer = "502|502";

struct Case {
  std::string what;
  FakeReply reply;
  std::string answer;  // as TestBridge::Both shows it
};

struct Click {
  std::string query;  // of the program's topic page
  std::string page;   // where the bridge sends it, after the pages' address
};

struct ApiEngine {
  std::string name;
  std::string dataPrefix;  // a topic's data is at prefix + id + suffix
  std::string dataSuffix;
  int missingStatus;  // the statuses of NAME-gone.json and NAME-hidden.json
  int hiddenStatus;
  std::vector<Case> own;  // further answers of the engine's own
  std::vector<Click> clicks;
  std::string pages = {};  // where its pages are, when not at the forum's address
};

void PrintTo(const ApiEngine& engine, std::ostream* out) {
  *out << engine.name;
}

FakeReply Page(int status, const std::string& fixture) {
  FakeReply reply = Status(status, Fixture(fixture));
  reply.contentType = "text/html; charset=UTF-8";
  return reply;
}

FakeReply Challenge() {
  FakeReply reply = Page(403, "challenge.html");
  reply.headers["cf-mitigated"] = "challenge";
  return reply;
}

FakeReply Hang() {
  FakeReply reply;
  reply.way = FakeReply::Way::kHang;
  return reply;
}

FakeReply TooMany() {
  FakeReply reply = Status(429, "Too Many Requests");
  reply.headers["Retry-After"] = "120";
  return reply;
}

// The discuz mobile interface's message answer, as mobile_core::variable() builds it.
std::string DiscuzMessage(const std::string& word) {
  return R"({"Version":"1","Charset":"UTF-8","Variables":{"member_uid":"0","formhash":"1a2b3c4d"},)"
         R"("Message":{"messageval":")" +
         word + R"(","messagestr":"\u62b1\u6b49"}})";
}

const ApiEngine kEngines[] = {
    // vanilla/vanilla: applications/vanilla/openapi/discussions.yml (`name`, `countComments`,
    // `url`), DiscussionsApiController::get() and library/Garden/Web/Exception/HttpException.php
    // (errors as {"message", "status"}).
    {"vanilla",
     "/api/v2/discussions/",
     "",
     404,
     403,
     {{"a JSON 404 that is not Vanilla's", Status(404, R"({"message":"Not Found"})"), kNoAnswer}},
     {{"t=1&st=3", "/discussion/1/kak-podklyuchit-soket/p1"},
      {"t=1&st=30", "/discussion/1/kak-podklyuchit-soket/p1"},
      {"t=1&st=31", "/discussion/1/kak-podklyuchit-soket/p2"},
      {"t=2", "/discussion/2/qa-bold-test/p1"},
      {"t=9&st=100", "/discussion/9/topic/p4"}}},
    // rafalp/Misago: misago/threads/serializers/thread.py (`title`, `replies`, `url.index`),
    // misago/threads/viewmodels/thread.py and misago/core/exceptionhandler.py ({"detail"} errors),
    // misago/core/shortcuts.py (page 1 redirects, a page past the last is a 404).
    {"misago",
     "/api/threads/",
     "/",
     404,
     403,
     {{"a JSON 404 that is not Misago's", Status(404, R"({"message":"Not Found"})"), kNoAnswer}},
     {{"t=1&st=3", "/t/kak-podkliuchit-soket/1/"},
      {"t=1&st=18", "/t/kak-podkliuchit-soket/1/"},
      {"t=1&st=24", "/t/kak-podkliuchit-soket/1/2/"},
      {"t=1&st=40", "/t/kak-podkliuchit-soket/1/2/"},
      {"t=2", "/t/qa-bold-test/2/"},
      {"t=9&st=60", "/t/thread/9/4/"}}},
    // LemmyNet/lemmy: GetPostResponse's post_view (`post.name`, `counts.comments`) and
    // crates/utils/src/error.rs (errors as {"error": "snake_case"}, 404 for "not_found", 400
    // otherwise: "couldnt_find_post" in 0.19, and "rate_limit_error" where no 429 is made of it).
    {"lemmy",
     "/api/v3/post?id=",
     "",
     404,
     400,
     {{"rate limited", Status(400, R"({"error":"rate_limit_error"})"), kNoAnswer}},
     {{"t=1&st=3", "/post/1"}, {"t=9&st=100", "/post/9"}}},
    // Discuz! X3 (codersclub/DiscuzX): source/plugin/mobile/api/1/viewthread.php (`thread`),
    // mobile.class.php (every value a string, errors as a `Message` under 200, "//1" when signing
    // in would help), json.class.php (UTF-8 whatever the board's charset),
    // source/module/forum/forum_redirect.php (ptid and postno).
    {"discuz",
     "/api/mobile/index.php?version=1&module=viewthread&tid=",
     "",
     200,
     200,
     {{"read permission too high", Status(200, DiscuzMessage("thread_nopermission")), kGone},
      {"mobile interface closed", Status(200, R"({"error":"mobile_is_closed"})"), kNoAnswer},
      {"another message", Status(200, DiscuzMessage("undefined_action")), kNoAnswer}},
     {{"t=1&st=3", "/forum.php?mod=redirect&ptid=1&postno=4"},
      {"t=2", "/forum.php?mod=redirect&ptid=2&postno=1"}}},
    // HackerNews/API README.md: items with `title`, `descendants` for stories and polls (none for
    // jobs), `deleted`, `dead`; `null` for an id with no item.
    {"hackernews",
     "/v0/item/",
     ".json",
     200,
     200,
     {{"deleted", Status(200, R"({"deleted":true,"id":6,"time":1709284500,"type":"story"})"),
       kGone},
      {"a comment",
       Status(200, R"({"by":"norvig","id":7,"kids":[8],"parent":1,"text":"Aw shucks","time":)"
                   R"(1314211127,"type":"comment"})"),
       kGone}},
     {{"t=1&st=3", "/item?id=1"}, {"t=9", "/item?id=9"}},
     "https://news.example.org"},
};

class ApiEngineTest : public testing::TestWithParam<ApiEngine> {
 protected:
  std::string Data(size_t id) const {
    return GetParam().dataPrefix + std::to_string(id) + GetParam().dataSuffix;
  }
  std::unique_ptr<TestBridge> Bridge(const std::string& forum) const {
    return std::make_unique<TestBridge>(EngineByName(GetParam().name),
                                        ForumSite{.forum = forum, .pageAddress = GetParam().pages});
  }

  FakeEngine engine;
};

TEST_P(ApiEngineTest, AnswersEachKindOfTopicAndOutage) {
  const ApiEngine& e = GetParam();
  std::vector<Case> cases = {
      {"Cyrillic title, many replies", Status(200, Fixture(e.name + "-1.json")),
       "200:" + kTitle1 + "|200:1234"},
      {"markup in the title, no replies", Status(200, Fixture(e.name + "-2.json")),
       "200:" + kTitle2 + "|200:0"},
      {"300-letter title", Status(200, Fixture(e.name + "-long.json")),
       "200:" + kLongTitle + "|200:7"},
      {"missing", Status(e.missingStatus, Fixture(e.name + "-gone.json")), kGone},
      {"hidden from guests", Status(e.hiddenStatus, Fixture(e.name + "-hidden.json")), kGone},
      {"server error", Status(500, "Internal Server Error"), kNoAnswer},
      {"bot shield's challenge", Challenge(), kNoAnswer},
      {"challenge page without its header", Page(200, "challenge.html"), kNoAnswer},
      {"proxy's 404", Page(404, "proxy-404.html"), kNoAnswer},
      {"no answer in time", Hang(), kNoAnswer},
  };
  cases.insert(cases.end(), e.own.begin(), e.own.end());
  // Last: it holds the engine off for every topic.
  cases.push_back({"too many requests", TooMany(), "503|503"});
  for (size_t i = 0; i < cases.size(); ++i) engine.Set(Data(i + 1), cases[i].reply);
  const auto bridge = Bridge(engine.Forum());
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(bridge->Both(static_cast<int>(i + 1)), cases[i].answer) << cases[i].what;
  }
  // The engine's Retry-After reaches the program for a topic never seen while the hold-off lasts.
  const auto held = bridge->Count(static_cast<int>(cases.size() + 1));
  ASSERT_TRUE(held);
  EXPECT_EQ(held->status, 503);
  const int wait = std::atoi(held->get_header_value("Retry-After").c_str());
  EXPECT_TRUE(wait > 100 && wait <= 120) << wait;
  EXPECT_EQ(Bridge("http://127.0.0.1:" + std::to_string(UnusedPort()))->Both(1), kNoAnswer)
      << "no connection";
}

TEST_P(ApiEngineTest, SendsAClickToThePostsPage) {
  for (const int id : {1, 2}) {
    engine.Set(Data(id),
               Status(200, Fixture(GetParam().name + "-" + std::to_string(id) + ".json")));
  }
  const auto bridge = Bridge(engine.Forum());
  // Topics seen, for the engines whose pages are named by the topic's data.
  bridge->Both(1);
  bridge->Both(2);
  const std::string pages = GetParam().pages.empty() ? engine.Forum() : GetParam().pages;
  for (const Click& click : GetParam().clicks) {
    const std::string target = "/forums/index.php?" + click.query;
    EXPECT_EQ(bridge->SentLocation(target), pages + click.page) << click.query;
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, ApiEngineTest, testing::ValuesIn(kEngines),
                         [](const auto& info) { return info.param.name; });

TEST(ApiEngineAddresses, TopicIdsInTheEnginesOwnAddresses) {
  const struct {
    std::string engine;
    std::string address;
    std::optional<uint32_t> id;
  } cases[] = {
      {"vanilla", "/discussion/123/kak-podklyuchit-soket", 123},
      {"vanilla", "/forum/discussion/123/slug/p2", 123},
      {"vanilla", "/index.php?p=/discussion/123/slug", 123},
      {"vanilla", "/discussion/comment/456#Comment_456", std::nullopt},
      {"misago", "/t/kak-podkliuchit-soket/123/", 123},
      {"misago", "/t/slug/123/4/", 123},
      {"misago", "/t/123/", std::nullopt},
      {"misago", "/c/seti/2/", std::nullopt},
      {"lemmy", "/post/123", 123},
      {"lemmy", "/comment/456", std::nullopt},
      {"discuz", "/forum.php?mod=viewthread&tid=123&extra=page%3D1", 123},
      {"discuz", "/bbs/thread-123-2-1.html", 123},
      {"discuz", "/viewthread.php?tid=123", 123},
      {"discuz", "/forum.php?mod=redirect&ptid=123&postno=4", 123},
      {"discuz", "/forum.php?mod=redirect&pid=456", std::nullopt},
      {"discuz", "/forum.php?mod=forumdisplay&fid=2&tid=9", std::nullopt},
      {"hackernews", "/item?id=123", 123},
      {"hackernews", "/v0/item/123.json", 123},
      {"hackernews", "/user?id=pg", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EngineByName(c.engine)->topicIdIn(c.address), c.id) << c.engine << " " << c.address;
  }
}

EngineReply Answer(const std::string& fixture) {
  EngineReply reply;
  reply.status = 200;
  reply.body = Fixture(fixture);
  return reply;
}

// Each engine's front page, or its probe's answer where it has one, names that engine and no
// other of these.
TEST(ApiEngineAddresses, FrontPagesAndProbesNameTheirEngine) {
  for (const ApiEngine& named : kEngines) {
    const EngineReply front = Answer(named.name + "-front.html");
    for (const ApiEngine& other : kEngines) {
      const ForumEngine& engine = *EngineByName(other.name);
      const bool own = other.name == named.name;
      // Hacker News's interface serves no page to tell it by: its probe does.
      EXPECT_EQ(engine.frontPageSays(front), own && named.name != "hackernews")
          << other.name << " on " << named.name;
      if (!engine.probeSays) continue;
      EXPECT_FALSE(engine.probeSays(front)) << other.name << " probe on " << named.name;
      EXPECT_FALSE(engine.probeSays(Answer(named.name + "-1.json"))) << other.name;
      if (own) {
        EXPECT_TRUE(engine.probeSays(Answer(named.name + "-probe.json"))) << named.name;
      }
    }
  }
}

TEST(ApiEngineAddresses, HackerNewsLivesAtItsOwnAddresses) {
  const ForumEngine& hackernews = *EngineByName("hackernews");
  EXPECT_EQ(hackernews.defaultForum, "https://hacker-news.firebaseio.com");
  EXPECT_EQ(TopicPageUrl(hackernews, ForumSite{.forum = "https://hacker-news.firebaseio.com"}, 8863,
                         "", 5),
            "https://news.ycombinator.com/item?id=8863");
  EXPECT_EQ(
      TopicDataUrl(hackernews, ForumSite{.forum = "https://hacker-news.firebaseio.com"}, 8863),
      "https://hacker-news.firebaseio.com/v0/item/8863.json");
}

}  // namespace
