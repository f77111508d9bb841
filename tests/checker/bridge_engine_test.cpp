// The bridge against a fake of each forum engine: the bytes it answers the program, and where
// it sends a click.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "checker/bridge/engine_fetch.h"
#include "checker/fake_engine.h"

namespace {

// "Как подключить сокет" and "Q&A <b>bold</b> — тест" in Windows-1251.
constexpr char kTitle1[] =
    "\xCA\xE0\xEA \xEF\xEE\xE4\xEA\xEB\xFE\xF7\xE8\xF2\xFC \xF1\xEE\xEA\xE5\xF2";
constexpr char kTitle2[] = "Q&A <b>bold</b> \x97 \xF2\xE5\xF1\xF2";

// One engine's row: where the fake serves a topic's data, what it answers for topics a guest
// cannot see, and the redirect paths expected, relative to the forum's address.
struct EngineCase {
  const ForumEngine* engine;
  std::string name;
  std::string dataPrefix;  // the topic's data is at prefix + id + suffix
  std::string dataSuffix;
  // Fixtures are named name-id plus this, so phpBB's pages load as phpbb-1.html and Discourse's
  // data as discourse-1.json.
  std::string fixtureExtension;
  FakeReply missingTopic;  // the engine's own answers for a topic that is not there for a guest
  FakeReply privateTopic;
  std::string pageOfTopic1AtPost4;
  std::string pageOfTopic2AtPost1;
};

// GoogleTest finds this by argument lookup and prints the name for a parameter instead of its raw
// bytes.
void PrintTo(const EngineCase& engine, std::ostream* out) {
  *out << engine.name;
}

// The engines refuse a guest in different ways: 403, 404, 401, or in phpBB's row a login page
// under 200, where the status alone does not show that the topic is private.
const EngineCase kEngines[] = {
    {EngineByName("discourse"), "discourse", "/t/", ".json", ".json",
     Status(404, R"({"errors":["The requested URL or resource could not be found."],)"
                 R"("error_type":"not_found"})"),
     Status(403, R"({"errors":["You are not permitted to view the requested resource."],)"
                 R"("error_type":"invalid_access"})"),
     "/t/1/4", "/t/2/1"},
    {EngineByName("flarum"), "flarum", "/api/discussions/", "", ".json",
     Status(404, R"({"errors":[{"status":"404","code":"route_not_found"}]})"),
     Status(404, R"({"errors":[{"status":"404","code":"not_found"}]})"), "/d/1/4", "/d/2/1"},
    {EngineByName("nodebb"), "nodebb", "/api/topic/", "", ".json",
     Status(404, R"({"path":"/topic/3","loggedIn":false,"title":"[[global:404.title]]"})"),
     Status(401, R"("not-authorized")"),
     "/topic/1/%D0%BA%D0%B0%D0%BA-%D0%BF%D0%BE%D0%B4%D0%BA%D0%BB%D1%8E%D1%87%D0%B8%D1%82%D1%8C-"
     "%D1%81%D0%BE%D0%BA%D0%B5%D1%82/4",
     "/topic/2/q-a-bold-%D1%82%D0%B5%D1%81%D1%82/1"},
    {EngineByName("phpbb"), "phpbb", "/viewtopic.php?t=", "", ".html",
     Status(404, Fixture("phpbb-no-topic.html")), Status(200, Fixture("phpbb-login.html")),
     "/viewtopic.php?t=1&start=3", "/viewtopic.php?t=2&start=0"},
};

class BridgeEngineTest : public testing::TestWithParam<EngineCase> {
 protected:
  // Topics 1 and 2 exist, 3 is missing and 4 is private. Tests that need other answers add them
  // under ids from 5 up, and each test gets a new engine and bridge, so no hold-off or remembered
  // topic carries over.
  void SetUp() override {
    for (const int id : {1, 2}) {
      FakeReply reply;
      reply.body =
          Fixture(GetParam().name + "-" + std::to_string(id) + GetParam().fixtureExtension);
      engine.Set(Data(id), reply);
    }
    engine.Set(Data(3), GetParam().missingTopic);
    engine.Set(Data(4), GetParam().privateTopic);
    bridge = std::make_unique<TestBridge>(GetParam().engine, engine.Forum());
  }

  std::string Data(int id) const {
    return GetParam().dataPrefix + std::to_string(id) + GetParam().dataSuffix;
  }
  httplib::Result Title(int id) { return bridge->Title(id); }
  httplib::Result Count(int id) { return bridge->Count(id); }
  std::string Both(int id) { return bridge->Both(id); }

  // Declared before the bridge, so it is destroyed after it and outlives whatever asks it.
  FakeEngine engine;
  std::unique_ptr<TestBridge> bridge;
};

TEST_P(BridgeEngineTest, AnswersTitlesInWindows1251AndRepliesWithoutTheFirstPost) {
  EXPECT_EQ(Both(1), std::string("200:") + kTitle1 + "|200:4");
  EXPECT_EQ(Both(2), std::string("200:") + kTitle2 + "|200:0");
}

TEST_P(BridgeEngineTest, MissingAndPrivateTopicsDoNotExist) {
  // The program still gets a 200, with an empty title and a count of -1. That keeps a topic that
  // is not there apart from one without replies, which counts 0, and from an outage, which is a
  // 502.
  EXPECT_EQ(Both(3), "200:|200:-1");
  EXPECT_EQ(Both(4), "200:|200:-1");
}

TEST_P(BridgeEngineTest, AServerErrorOrATimeoutIsNoAnswer) {
  engine.Set(Data(5), Status(500, "Internal Server Error"));
  FakeReply hang;
  hang.way = FakeReply::Way::kHang;
  engine.Set(Data(6), hang);
  EXPECT_EQ(Count(5)->status, 502);
  EXPECT_EQ(Title(5)->status, 502);
  EXPECT_EQ(Count(6)->status, 502);
}

TEST_P(BridgeEngineTest, TooManyRequestsHoldsTheEngineOffForRetryAfter) {
  // The same body goes to every engine's row, so the hold-off has to come from the status and the
  // header, not from an engine's own error format.
  FakeReply tooMany = Status(429, R"({"errors":["Slow down"]})");
  tooMany.headers["Retry-After"] = "120";
  engine.Set(Data(7), tooMany);
  const auto first = Count(7);
  EXPECT_EQ(first->status, 503);
  EXPECT_EQ(first->get_header_value("Retry-After"), "120");
  // Nobody asks the engine again before its time, not even for another topic.
  const auto next = Count(1);
  EXPECT_EQ(next->status, 503);
  // Only its presence is checked, since the time left may have dropped below 120 by now.
  EXPECT_NE(next->get_header_value("Retry-After"), "");
  // SetUp gives topic 1 a good answer but nothing has asked for it, so zero hits shows that the
  // 503 came from the bridge itself.
  EXPECT_EQ(engine.Hits(Data(1)), 0);
}

TEST_P(BridgeEngineTest, RedirectsTopicPagesToThePostAfterTheStartValue) {
  // st counts the posts before the one wanted, so st=3 means post 4; phpBB's start also counts
  // from 0 and stays 3. A missing or negative st leads to the first post.
  const struct {
    std::string query;
    std::string page;
  } pages[] = {
      {"act=ST&t=1&f=3&st=3&s=77", GetParam().pageOfTopic1AtPost4},
      {"t=2", GetParam().pageOfTopic2AtPost1},
      {"t=2&st=-1", GetParam().pageOfTopic2AtPost1},
  };
  // The bridge has to see the topics first: NodeBB's page addresses contain a slug that comes with
  // the topic, not with the click.
  Both(1);
  Both(2);
  for (const auto& page : pages) {
    const std::string target = "/forums/index.php?" + page.query;
    EXPECT_EQ(bridge->client.Get(target)->status, 302) << page.query;
    EXPECT_EQ(bridge->SentLocation(target), engine.Forum() + page.page) << page.query;
  }
}

TEST_P(BridgeEngineTest, NamesItselfToTheEngine) {
  Count(1);
  const auto agents = engine.UserAgents();
  // Stops the test here if the list is empty, before its first entry is read.
  ASSERT_EQ(agents.size(), 1u);
  EXPECT_EQ(agents[0], BridgeUserAgent());
  // With position 0, rfind can match only at the very start, so this is a prefix check that leaves
  // the rest of the name free.
  EXPECT_EQ(BridgeUserAgent().rfind("temoscope-checker/", 0), 0u);
}

// The name becomes part of each test's name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Engines, BridgeEngineTest, testing::ValuesIn(kEngines),
                         [](const auto& info) { return info.param.name; });

}  // namespace
