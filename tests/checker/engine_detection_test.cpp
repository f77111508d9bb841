// "auto": each engine found from its own front page (tests/checker/fixtures/NAME-front.html, with
// NAME-front.headers when it names itself in a header) or, when its front page says nothing,
// from its answer at its probe path (NAME-probe.json or NAME-probe.html); every engine in the
// list is covered by its fixtures alone.
#include "checker/bridge/engine_detection.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "checker/fake_engine.h"
#include "support/temp_dir.h"

namespace {

const std::string kFixtures = TEMOSCOPE_SOURCE_DIR "/tests/checker/fixtures/";

EngineDetection Detect(const std::string& forum) {
  return DetectEngine(
      forum, [](const std::string& url) { return FetchFromEngine(url, FetchLimits{2}); }, 1000);
}

// "Name: value" lines.
std::map<std::string, std::string> HeadersIn(const std::string& text) {
  std::map<std::string, std::string> headers;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const size_t colon = line.find(':');
    if (colon != std::string::npos) headers[line.substr(0, colon)] = line.substr(colon + 2);
  }
  return headers;
}

// The fixture `stem` with the extension it has, as the engine serves it; none when there is none.
std::optional<FakeReply> FixtureReply(const std::string& stem) {
  for (const auto& [extension, type] : {std::pair{".html", "text/html; charset=utf-8"},
                                        std::pair{".json", "application/json; charset=utf-8"}}) {
    if (!Exists(kFixtures + stem + extension)) continue;
    FakeReply reply = Status(200, Fixture(stem + extension));
    reply.contentType = type;
    reply.headers = HeadersIn(ReadBytes(kFixtures + stem + ".headers"));
    return reply;
  }
  return std::nullopt;
}

class EngineDetectionTest : public testing::TestWithParam<const ForumEngine*> {};

TEST_P(EngineDetectionTest, FindsTheEngineFromItsOwnPages) {
  const ForumEngine& engine = *GetParam();
  const std::string name(engine.name);
  FakeEngine forum;
  const auto front = FixtureReply(name + "-front");
  const auto probe = FixtureReply(name + "-probe");
  ASSERT_TRUE(front || probe) << "no fixture " << name << "-front.html or " << name << "-probe.*";
  if (front) forum.Set("/", *front);
  if (!engine.probePath.empty()) {
    ASSERT_TRUE(probe) << "no fixture " << name << "-probe.json or .html";
    forum.Set(std::string(engine.probePath), *probe);
  }
  const EngineDetection found = Detect(forum.Forum());
  ASSERT_TRUE(found.engine) << found.problem;
  EXPECT_EQ(found.engine->name, engine.name);
  for (const std::string& agent : forum.UserAgents()) EXPECT_EQ(agent, BridgeUserAgent());
  // Exactly this engine: whatever the list's order, no other one takes the page for its own.
  if (!front) return;
  EngineReply page;
  page.status = 200;
  page.body = front->body;
  page.poweredBy = front->headers.count("X-Powered-By") ? front->headers.at("X-Powered-By") : "";
  for (const ForumEngine* other : AllEngines()) {
    if (other != &engine && other->frontPageSays) {
      EXPECT_FALSE(other->frontPageSays(page)) << other->name << " claims " << name << "'s page";
    }
  }
}

// Every engine that a forum's own pages can name.
std::vector<const ForumEngine*> FindableEngines() {
  std::vector<const ForumEngine*> engines;
  for (const ForumEngine* engine : AllEngines()) {
    if (!engine->needsTopicUrl) engines.push_back(engine);
  }
  return engines;
}

INSTANTIATE_TEST_SUITE_P(EveryEngine, EngineDetectionTest, testing::ValuesIn(FindableEngines()),
                         [](const auto& info) { return std::string(info.param->name); });

FakeReply Page(int status, std::string body, std::map<std::string, std::string> headers = {}) {
  FakeReply reply = Status(status, std::move(body));
  reply.contentType = "text/html; charset=utf-8";
  reply.headers = std::move(headers);
  return reply;
}

// Probes of every engine that has one answer 404, as a forum of none of them would.
TEST(EngineDetection, AForumNoEngineRecognisesIsToldWithTheEngines) {
  FakeEngine forum;
  forum.Set("/", Page(200, "<html><head><title>My board</title></head><body>Hi</body></html>"));
  const EngineDetection found = Detect(forum.Forum());
  EXPECT_FALSE(found.engine);
  EXPECT_FALSE(found.outage);
  EXPECT_NE(found.problem.find(EngineNames()), std::string::npos) << found.problem;
  for (const ForumEngine* engine : AllEngines()) {
    if (!engine->probePath.empty()) {
      EXPECT_EQ(forum.Hits(std::string(engine->probePath)), 1) << engine->name;
    }
  }
}

// A front page that is not the forum's own tells nothing: no engine is guessed, no probe asked.
TEST(EngineDetection, AnOutageAtTheFrontPageIsToldNotGuessed) {
  const struct {
    std::string name;
    FakeReply front;
    std::string says;
  } cases[] = {
      {"ServerError", Page(500, Fixture("phpbb-front.html")), "500"},
      {"Unavailable", Page(503, "<html><body>Maintenance</body></html>"), "503"},
      {"TooMany", Page(429, "slow down"), "429"},
      {"Challenge", Page(403, Fixture("challenge.html"), {{"cf-mitigated", "challenge"}}),
       "bot shield"},
  };
  for (const auto& c : cases) {
    FakeEngine forum;
    forum.Set("/", c.front);
    const EngineDetection found = Detect(forum.Forum());
    EXPECT_FALSE(found.engine) << c.name;
    EXPECT_TRUE(found.outage) << c.name;
    EXPECT_NE(found.problem.find(c.says), std::string::npos) << c.name << ": " << found.problem;
    EXPECT_EQ(forum.UserAgents().size(), 1u) << c.name << ": asked beyond the front page";
  }
}

// A forum that two engines take for their own gets neither: the user names the one it runs.
TEST(EngineDetection, AForumTwoEnginesRecogniseIsToldWithBoth) {
  std::string both = Fixture("phpbb-front.html");
  both.insert(both.find("<head>") + 6,
              "<meta name=\"generator\" content=\"Discourse 3.2.1 - https://discourse.org\">");
  const struct {
    std::string name;
    std::map<std::string, FakeReply> pages;
    std::vector<std::string> engines;  // both named in the problem
  } cases[] = {
      {"FrontPage", {{"/", Page(200, both)}}, {"discourse", "phpbb"}},
      {"Probes",
       {{"/", Page(200, "<html><body>Hi</body></html>")},
        {"/api/v3/site", *FixtureReply("lemmy-probe")},
        {"/v0/maxitem.json", *FixtureReply("hackernews-probe")}},
       {"lemmy", "hackernews"}},
  };
  for (const auto& c : cases) {
    FakeEngine forum;
    for (const auto& [target, reply] : c.pages) forum.Set(target, reply);
    const EngineDetection found = Detect(forum.Forum());
    EXPECT_FALSE(found.engine) << c.name << ": " << found.engine->name;
    EXPECT_FALSE(found.outage) << c.name;
    for (const std::string& engine : c.engines) {
      EXPECT_NE(found.problem.find(engine), std::string::npos) << c.name << ": " << found.problem;
    }
    EXPECT_NE(found.problem.find("--engine"), std::string::npos) << c.name << ": " << found.problem;
  }
}

TEST(EngineDetection, NoConnectionIsAnOutage) {
  std::string closed;
  {
    FakeEngine gone;
    closed = gone.Forum();
  }
  const EngineDetection found = Detect(closed);
  EXPECT_FALSE(found.engine);
  EXPECT_TRUE(found.outage);
  EXPECT_NE(found.problem.find("cannot reach"), std::string::npos) << found.problem;
}

// A front page that redirects is followed within the forum, and only there.
TEST(EngineDetection, RedirectsAreFollowedWithinTheForumOnly) {
  FakeEngine forum;
  FakeEngine elsewhere;
  forum.Set("/", Page(302, "", {{"Location", forum.Forum() + "/index.php"}}));
  forum.Set("/index.php", Page(200, Fixture("phpbb-front.html")));
  const EngineDetection found = Detect(forum.Forum());
  ASSERT_TRUE(found.engine) << found.problem;
  EXPECT_EQ(found.engine->name, "phpbb");

  forum.Set("/", Page(301, "", {{"Location", elsewhere.Forum() + "/"}}));
  elsewhere.Set("/", Page(200, Fixture("phpbb-front.html")));
  const EngineDetection away = Detect(forum.Forum());
  EXPECT_FALSE(away.engine);
  EXPECT_FALSE(away.outage);
  EXPECT_NE(away.problem.find(elsewhere.Forum()), std::string::npos) << away.problem;
  EXPECT_EQ(elsewhere.Hits("/"), 0);
}

}  // namespace
