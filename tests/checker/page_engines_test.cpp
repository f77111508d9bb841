// The engines read from their topics' pages, each through a real bridge against a fake of it
// that serves pages built from the engine's own markup (see fixtures/README.md): one table of
// answers an engine.
#include <gtest/gtest.h>
#include <httplib.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "checker/fake_engine.h"
#include "text/cp1251.h"

namespace {

const std::string kCyrillic = "Как подключить сокет";
const std::string kMarkup = "Q&A <b>bold</b> — тест";

std::string LongTitle() {
  std::string title;
  while (title.size() < 600) title += "Длинная тема ";
  return title.substr(0, 600);  // 300 letters of two bytes each
}

// As PHP's json_encode writes a string: "/" escaped, every other character past ASCII as \uXXXX.
std::string JsonText(const std::string& utf8) {
  std::string out;
  const auto unit = [&out](unsigned value) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\u%04x", value);
    out += hex;
  };
  for (size_t at = 0; at < utf8.size();) {
    const unsigned char c = utf8[at];
    if (c < 0x80) {
      if (c == '"' || c == '\\' || c == '/') out += '\\';
      out += static_cast<char>(c);
      ++at;
      continue;
    }
    const int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    unsigned point = c & (0x3F >> (length - 1));
    for (int i = 1; i < length; ++i) point = (point << 6) | (utf8[at + i] & 0x3F);
    at += length;
    if (point > 0xFFFF) {
      unit(0xD800 + ((point - 0x10000) >> 10));
      unit(0xDC00 + ((point - 0x10000) & 0x3FF));
    } else {
      unit(point);
    }
  }
  return out;
}

std::string HtmlEscaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else if (c == '"') {
      out += "&quot;";
    } else {
      out += c;
    }
  }
  return out;
}

// "1,234,567", as MyBB's my_number_format writes a count by default.
std::string Grouped(int64_t number) {
  std::string digits = std::to_string(number);
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(at, ",");
  return digits;
}

std::string Replaced(std::string text, const std::string& mark, const std::string& value) {
  for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at)) {
    text.replace(at, mark.size(), value);
    at += value.size();
  }
  return text;
}

struct PageEngine {
  std::string name;
  std::string shape;       // which of the engine's versions or page shapes the row serves
  std::string dataPrefix;  // a topic's page is at prefix + id + suffix
  std::string dataSuffix;
  // The fixture, with @ID@, @TITLE_JSON@, @TITLE_HTML@, @COUNT@ (replies), @POSTS@ and
  // @PREVIOUS@ (the numbers of the last post and the one before it, grouped as MyBB prints them)
  // and @SMF_NUMBER@ (the last message's number as SMF prints it: none for the opening post).
  std::string topicPage;
  FakeReply missing;  // the engine's own answers for a topic not there for a guest
  FakeReply hidden;
  std::string goneAnswer;    // what the bridge answers for those two
  std::string slugged;       // where the engine redirects topic 9's page; empty when it does not
  std::string firstPage;     // where a click on topic 1 leads, after the forum
  std::string postPage;      // where a click on topic 1 at its 46th post leads, after the forum
  std::string topicUrl;      // the --topic-url template, after the forum; empty for none
  std::string questionPage;  // a question topic's page, its count of answers; empty for none
  // Another topic's page as the engine addresses it in its structured data; empty for an engine
  // that reads none.
  std::string otherTopic = {};
};

void PrintTo(const PageEngine& engine, std::ostream* out) {
  *out << engine.name << engine.shape;
}

FakeReply Page(int status, const std::string& fixture) {
  FakeReply reply = Status(status, Fixture(fixture));
  reply.contentType = "text/html; charset=utf-8";
  return reply;
}

const PageEngine kPageEngines[] = {
    {"xenforo", "23", "/threads/", "/", "xenforo-thread.html", Page(404, "xenforo-error.html"),
     Page(403, "xenforo-no-permission.html"), "200:|200:-1", "/threads/slug-title.9/",
     "/threads/1/", "/threads/1/page-3", "", "xenforo-question.html", "/threads/other.77/"},
    {"xenforo", "22", "/threads/", "/", "xenforo-2.2-thread.html", Page(404, "xenforo-error.html"),
     Page(403, "xenforo-no-permission.html"), "200:|200:-1", "/threads/slug-title.9/",
     "/threads/1/", "/threads/1/page-3", "", "xenforo-2.2-question.html", "/threads/other.77/"},
    {"invision", "", "/topic/", "-/", "invision-topic.html", Page(404, "invision-error.html"),
     Page(403, "invision-no-permission.html"), "200:|200:-1", "/topic/9-slug-title/", "/topic/1-/",
     "/topic/1-/page/2/", "", "invision-question.html", "/topic/77-other/"},
    // MyBB answers its own errors with 200.
    {"mybb", "", "/showthread.php?tid=", "&page=last", "mybb-thread.html",
     Page(200, "mybb-error.html"), Page(200, "mybb-no-permission.html"), "200:|200:-1", "",
     "/showthread.php?tid=1", "/showthread.php?tid=1&page=3", "", ""},
    // SMF turns a guest away from a topic missing or off limits; a member gets its error page.
    {"smf", "", "/index.php?topic=", ".999999999", "smf-topic.html",
     Page(200, "smf-kick-guest.html"), Page(403, "smf-error.html"), "200:|200:-1", "",
     "/index.php?topic=1.0", "/index.php?topic=1.45", "", ""},
    // A generic page has no words of its own for "gone": its 404 and 403 stay outages.
    {"schema", "", "/discussion/", "", "schema-topic.html", Page(404, "proxy-404.html"),
     Page(403, "login-wall.html"), "502|502", "/discussion/9/slug-title", "/discussion/1",
     "/discussion/1", "/discussion/{id}", "", "/discussion/77"},
};

class PageEngineTest : public testing::TestWithParam<PageEngine> {
 protected:
  void SetUp() override {
    const PageEngine& e = GetParam();
    bridge = std::make_unique<TestBridge>(EngineByName(e.name), engine.Forum(),
                                          e.topicUrl.empty() ? "" : engine.Forum() + e.topicUrl);
  }
  std::string Data(int id) const {
    return GetParam().dataPrefix + std::to_string(id) + GetParam().dataSuffix;
  }
  // The page without its count: the counter or the member that holds it is another's.
  FakeReply Uncounted(int id, const std::string& title) const {
    return Topic(id, title, 0,
                 {"\"userInteractionCount\": @COUNT@", "\"commentCount\": @COUNT@", "#@POSTS@",
                  "#@PREVIOUS@", "class=\"page_number floatright\""});
  }
  FakeReply Question(int id, const std::string& title, int answers) const {
    return Topic(id, title, answers, {}, GetParam().questionPage);
  }
  FakeReply Topic(int id, const std::string& title, int replies,
                  const std::vector<std::string>& uncounted = {},
                  const std::string& question = {}) const {
    const PageEngine& e = GetParam();
    std::string page = Fixture(question.empty() ? e.topicPage : question);
    for (const std::string& count : uncounted) page = Replaced(page, count, "\"x\": 1");
    page = Replaced(page, "@ID@", std::to_string(id));
    page = Replaced(page, "@TITLE_JSON@", JsonText(title));
    page = Replaced(page, "@TITLE_HTML@", HtmlEscaped(title));
    page = Replaced(page, "@COUNT@", std::to_string(replies));
    page = Replaced(page, "@POSTS@", Grouped(replies + 1));
    page = Replaced(page, "@PREVIOUS@", Grouped(replies));
    page = Replaced(page, "@SMF_NUMBER@", replies > 0 ? " #" + std::to_string(replies) + " " : " ");
    FakeReply reply = Status(200, page);
    reply.contentType = "text/html; charset=utf-8";
    return reply;
  }

  FakeEngine engine;
  std::unique_ptr<TestBridge> bridge;
};

TEST_P(PageEngineTest, AnswersEachKindOfPage) {
  const PageEngine& e = GetParam();
  FakeReply serverError = Status(500, "<html><body>Internal Server Error</body></html>");
  FakeReply challenge = Page(403, "challenge.html");
  challenge.headers["cf-mitigated"] = "challenge";
  FakeReply moved = Status(301, "");
  moved.headers["Location"] = engine.Forum() + e.slugged;
  const std::string longTitle = Utf8ToCp1251(LongTitle()).substr(0, 254);
  struct Row {
    std::string name;
    FakeReply reply;
    std::string answer;
  };
  std::vector<Row> rows = {
      {"Cyrillic", Topic(1, kCyrillic, 4), "200:" + Utf8ToCp1251(kCyrillic) + "|200:4"},
      {"MarkupAndEntities", Topic(2, kMarkup, 0), "200:" + Utf8ToCp1251(kMarkup) + "|200:0"},
      {"LongTitle", Topic(3, LongTitle(), 123456), "200:" + longTitle + "|200:123456"},
      {"Missing", e.missing, e.goneAnswer},
      {"Hidden", e.hidden, e.goneAnswer},
      {"ServerError", serverError, "502|502"},
      {"Challenge", challenge, "502|502"},
      {"ProxyNotFound", Page(404, "proxy-404.html"), "502|502"},
      {"TitleWithoutCount", Uncounted(10, kCyrillic), "502|502"},
  };
  // A question topic counts its answers, which are its replies.
  if (!e.questionPage.empty()) {
    rows.push_back(
        {"Question", Question(11, kCyrillic, 3), "200:" + Utf8ToCp1251(kCyrillic) + "|200:3"});
  }
  if (!e.slugged.empty()) {
    rows.push_back({"RedirectedToItsSlug", moved, "200:" + Utf8ToCp1251(kMarkup) + "|200:7"});
    engine.Set(e.slugged, Topic(9, kMarkup, 7));
  }
  for (size_t i = 0; i < rows.size(); ++i) {
    const int id = static_cast<int>(i + 1);
    engine.Set(Data(id), rows[i].reply);
    EXPECT_EQ(bridge->Both(id), rows[i].answer) << rows[i].name;
  }
  // A rest asked for holds every topic off, so it comes last.
  FakeReply tooMany = Status(429, "Too Many Requests");
  tooMany.headers["Retry-After"] = "120";
  engine.Set(Data(20), tooMany);
  const auto held = bridge->Count(20);
  EXPECT_EQ(held->status, 503);
  EXPECT_EQ(held->get_header_value("Retry-After"), "120");
}

// Another posting on the page, before the topic's own, is not the topic: the one that names the
// topic's address is read, and with several and none of them naming it there is no answer.
class StructuredPageEngineTest : public PageEngineTest {};

TEST_P(StructuredPageEngineTest, TheTopicsOwnPostingIsRead) {
  const PageEngine& e = GetParam();
  const auto posting = [](const std::string& address) {
    return R"(<script type="application/ld+json">{"@context":"https://schema.org",)"
           R"("@type":"DiscussionForumPosting","headline":"Decoy","commentCount":999)" +
           (address.empty() ? "" : R"(,"url":"http://127.0.0.1)" + address + "\"") + "}</script>";
  };
  const auto before = [](FakeReply reply, const std::string& html) {
    reply.body.insert(reply.body.find("<head>") + 6, html);
    return reply;
  };
  const std::string topic = "200:" + Utf8ToCp1251(kCyrillic) + "|200:4";
  FakeReply others = Topic(3, kCyrillic, 4);
  others.body =
      "<html><head>" + posting(e.otherTopic) + posting("") + "</head><body></body></html>";
  const struct {
    std::string name;
    FakeReply page;
    std::string answer;
  } rows[] = {
      {"AnotherTopicsFirst", before(Topic(1, kCyrillic, 4), posting(e.otherTopic)), topic},
      {"OneWithoutAnAddressFirst", before(Topic(2, kCyrillic, 4), posting("")), topic},
      {"NoneOfSeveral", others, "502|502"},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    const int id = static_cast<int>(i + 1);
    engine.Set(Data(id), rows[i].page);
    EXPECT_EQ(bridge->Both(id), rows[i].answer) << rows[i].name;
  }
}

TEST_P(PageEngineTest, NoConnectionIsNoAnswer) {
  const PageEngine& e = GetParam();
  // Nothing listens on port 1.
  TestBridge nowhere(EngineByName(e.name), "http://127.0.0.1:1",
                     e.topicUrl.empty() ? "" : "http://127.0.0.1:1" + e.topicUrl);
  EXPECT_EQ(nowhere.Both(1), "502|502");
}

TEST_P(PageEngineTest, AClickOpensThePostsPage) {
  const PageEngine& e = GetParam();
  engine.Set(Data(1), Topic(1, kCyrillic, 60));
  bridge->Both(1);
  const std::string target = "/forums/index.php?act=ST&t=1&st=45";
  EXPECT_EQ(bridge->client.Get(target)->status, 302);
  EXPECT_EQ(bridge->SentLocation(target), engine.Forum() + e.postPage);
  const std::string first = "/forums/index.php?t=1";
  EXPECT_EQ(bridge->SentLocation(first), engine.Forum() + e.firstPage);
}

// Each engine knows its own front page, and none of the others', and reads its topics' addresses.
TEST(PageEngines, KnowTheirFrontPagesAndTopicAddresses) {
  for (const std::string page : {"xenforo", "invision", "mybb", "smf"}) {
    EngineReply front;
    front.status = 200;
    front.body = Fixture(page + "-front.html");
    for (const ForumEngine* engine : AllEngines()) {
      EXPECT_EQ(engine->frontPageSays(front), engine->name == page) << engine->name << " " << page;
    }
  }
  const struct {
    std::string engine;
    std::string address;
    std::optional<uint32_t> id;
  } cases[] = {
      {"xenforo", "/threads/how-to-connect.123/", 123},
      {"xenforo", "/community/threads/how-to-connect.123/page-4#post-9", 123},
      {"xenforo", "/threads/123/", 123},
      {"xenforo", "/index.php?threads/how-to-connect.123/", 123},
      {"xenforo", "/threads/v2.0-released.77/", 77},
      {"xenforo", "/threads/how-to-connect/", std::nullopt},
      {"xenforo", "/forums/main.2/", std::nullopt},
      {"invision", "/topic/123-how-to-connect/", 123},
      {"invision", "/forums/topic/123-how-to-connect/page/2/#comments", 123},
      {"invision", "/index.php?/topic/123-how-to-connect/", 123},
      {"invision", "/index.php?showtopic=123", 123},
      {"invision", "/forum/2-general/", std::nullopt},
      {"mybb", "/showthread.php?tid=123&pid=456#pid456", 123},
      {"mybb", "/forum/showthread.php?page=2&tid=123", 123},
      {"mybb", "/thread-123.html", 123},
      {"mybb", "/thread-123-page-2.html", 123},
      {"mybb", "/showthread.php?pid=456", std::nullopt},
      {"mybb", "/forumdisplay.php?fid=2", std::nullopt},
      {"smf", "/index.php?topic=123.0", 123},
      {"smf", "/forum/index.php?topic=123.msg456#msg456", 123},
      {"smf", "/index.php/topic,123.15.html", 123},
      {"smf", "/index.php?board=2.0", std::nullopt},
      {"schema", "/discussion/123", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EngineByName(c.engine)->topicIdIn(c.address), c.id) << c.engine << " " << c.address;
  }
}

// A post number with a sign, an exponent or anything else on it is no number, and a last post
// without one leaves the count unknown: an outage, never a topic that lost its replies.
TEST(PageEngines, APostNumberThatDoesNotReadIsNoAnswer) {
  const struct {
    std::string engine;
    std::string target;  // topic 1's page
    std::string fixture;
    std::map<std::string, std::string> marks;  // filled in the fixture
    std::string answer;
  } cases[] = {
      {"smf",
       "/index.php?topic=1.999999999",
       "smf-topic.html",
       {{"@SMF_NUMBER@", "#7"}},
       "200:T|200:7"},
      {"smf",
       "/index.php?topic=1.999999999",
       "smf-topic.html",
       {{"@SMF_NUMBER@", "#-5"}},
       "502|502"},
      {"smf",
       "/index.php?topic=1.999999999",
       "smf-topic.html",
       {{"@SMF_NUMBER@", "#1e3"}},
       "502|502"},
      {"smf",
       "/index.php?topic=1.999999999",
       "smf-topic.html",
       {{"@SMF_NUMBER@", "#-1"}},
       "502|502"},
      {"smf",
       "/index.php?topic=1.999999999",
       "smf-topic.html",
       {{"@SMF_NUMBER@", "Reply #4"}},
       "502|502"},
      {"mybb",
       "/showthread.php?tid=1&page=last",
       "mybb-thread.html",
       {{"@PREVIOUS@", "1,233"}, {"@POSTS@", "1,234"}},
       "200:T|200:1233"},
      {"mybb",
       "/showthread.php?tid=1&page=last",
       "mybb-thread.html",
       {{"@PREVIOUS@", "1"}, {"@POSTS@", "-1"}},
       "502|502"},
      {"mybb",
       "/showthread.php?tid=1&page=last",
       "mybb-thread.html",
       {{"@PREVIOUS@", "1"}, {"@POSTS@", "2e1"}},
       "502|502"},
      {"mybb",
       "/showthread.php?tid=1&page=last",
       "mybb-thread.html",
       {{"@PREVIOUS@", "1"}, {"@POSTS@", "new"}},
       "502|502"},
      {"phpbb", "/viewtopic.php?t=1", "phpbb-1.html", {{"5 posts", "-5 posts"}}, "502|502"},
      {"phpbb", "/viewtopic.php?t=1", "phpbb-1.html", {{"5 posts", "5e2 posts"}}, "502|502"},
      {"phpbb", "/viewtopic.php?t=1", "phpbb-1.html", {{"5 posts", "1.5 posts"}}, "502|502"},
  };
  for (const auto& c : cases) {
    FakeEngine engine;
    TestBridge bridge(EngineByName(c.engine), engine.Forum());
    std::string page = Replaced(Replaced(Fixture(c.fixture), "@ID@", "1"), "@TITLE_HTML@", "T");
    page = Replaced(page, "@COUNT@", "0");
    for (const auto& [mark, value] : c.marks) page = Replaced(page, mark, value);
    FakeReply reply = Status(200, page);
    reply.contentType = "text/html; charset=utf-8";
    engine.Set(c.target, reply);
    EXPECT_EQ(bridge.Both(1), c.answer) << c.engine << " " << c.marks.begin()->second;
  }
}

std::string EngineAndShape(const testing::TestParamInfo<PageEngine>& info) {
  return info.param.name + info.param.shape;
}

std::vector<PageEngine> StructuredPageEngines() {
  std::vector<PageEngine> engines;
  for (const PageEngine& engine : kPageEngines) {
    if (!engine.otherTopic.empty()) engines.push_back(engine);
  }
  return engines;
}

INSTANTIATE_TEST_SUITE_P(Engines, PageEngineTest, testing::ValuesIn(kPageEngines), EngineAndShape);
INSTANTIATE_TEST_SUITE_P(Engines, StructuredPageEngineTest,
                         testing::ValuesIn(StructuredPageEngines()), EngineAndShape);

}  // namespace
