// Forum addresses and engine answers, read without a server.
#include <gtest/gtest.h>

#include "checker/bridge/forum_address.h"
#include "checker/engines/engine_list.h"
#include "checker/engines/reading/html_reading.h"
#include "checker/fake_engine.h"
#include "text/cp1251.h"

namespace {

// Each reading below asks for topic 9 of this site, the number in TopicPage's title link too.
const ForumSite kSite{"http://127.0.0.1", "http://127.0.0.1/discussion/{id}"};

// The bot-shield flag and the powered-by name keep their defaults; tests that turn on them set
// them afterwards.
EngineReply Reply(long status, std::string body, std::string contentType = {}) {
  EngineReply reply;
  reply.status = status;
  reply.body = std::move(body);
  reply.contentType = std::move(contentType);
  return reply;
}

// A topic page as phpBB's prosilver style lays out its title and count.
std::string TopicPage(const std::string& title, const std::string& posts) {
  // Both texts go in unescaped, so a caller can pass markup as well, such as a list of page links
  // after the count.
  return R"(<body id="phpbb"><h2 class="topic-title"><a href="./viewtopic.php?t=9">)" + title +
         R"(</a></h2><div class="pagination">)" + posts + "</div></body>";
}

TEST(ReadForumAddress, TakesOnlyHttpAndHttps) {
  const struct {
    std::string address;
    std::optional<std::string> forum;
  } cases[] = {
      {"https://forum.example.org", "https://forum.example.org"},
      {"http://127.0.0.1:4567/forum/", "http://127.0.0.1:4567/forum"},
      {"HTTPS://Forum.Example.org//", "HTTPS://Forum.Example.org"},
      {"ftp://forum.example.org", std::nullopt},
      {"file:///etc", std::nullopt},
      {"forum.example.org", std::nullopt},
      {"https://", std::nullopt},
      {"https://forum.example.org/?x=1", std::nullopt},
      {"https://forum example.org", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadForumAddress(c.address), c.forum) << c.address;
}

TEST(WithinForum, OnlyTheForumsOwnOriginOrItsHttps) {
  const struct {
    std::string forum;
    std::string address;
    bool within;
  } cases[] = {
      {"http://127.0.0.1:4567/forum", "http://127.0.0.1:4567/other/t/1.json", true},
      {"http://Forum.Example.org", "http://forum.example.org:80/t/1", true},
      {"http://forum.example.org", "https://forum.example.org/t/1", true},
      {"https://forum.example.org", "http://forum.example.org/t/1", false},
      {"http://127.0.0.1:4567", "http://127.0.0.1:4568/t/1", false},
      {"http://forum.example.org", "http://forum.example.org.evil.net/t/1", false},
      {"http://forum.example.org", "http://forum.example.org@evil.net/t/1", false},
      {"http://forum.example.org", "ftp://forum.example.org/t/1", false},
      {"http://[::1]:4567", "http://[::1]:4567/t/1", true},
      {"http://forum.example.org", "", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WithinForum(c.forum, c.address), c.within) << c.forum << " " << c.address;
  }
}

// Each engine's own word that a topic is gone, against pages that only look like it.
TEST(ReadTopicReply, GoneOnlyOnTheEnginesOwnWord) {
  const std::string discourseGone =
      R"({"errors":["The requested URL or resource could not be found."],"error_type":"not_found"})";
  const std::string flarumGone = R"({"errors":[{"status":"404","code":"not_found"}]})";
  const std::string nodebbGone = R"({"path":"/topic/999","title":"[[global:404.title]]"})";
  // A topic is missing only when the engine's own text comes with a status that fits it.
  // Discourse's words count under 404 and 410 but not 500, and Flarum's words count for nothing
  // when Discourse is expected. NodeBB's "not-authorized" counts only as a JSON string, with its
  // quotes. phpBB's page counts under 200 as well as 404, but not under 502.
  const struct {
    const ForumEngine* engine;
    long status;
    std::string body;
    TopicKind kind;
  } cases[] = {
      {EngineByName("discourse"), 404, discourseGone, TopicKind::kMissing},
      {EngineByName("discourse"), 410, discourseGone, TopicKind::kMissing},
      {EngineByName("discourse"), 404, Fixture("proxy-404.html"), TopicKind::kFailed},
      {EngineByName("discourse"), 403, Fixture("challenge.html"), TopicKind::kFailed},
      {EngineByName("discourse"), 404, flarumGone, TopicKind::kFailed},
      {EngineByName("discourse"), 500, discourseGone, TopicKind::kFailed},
      {EngineByName("flarum"), 404, flarumGone, TopicKind::kMissing},
      {EngineByName("flarum"), 401, Fixture("login-wall.html"), TopicKind::kFailed},
      {EngineByName("flarum"), 404, R"({"message":"Not Found"})", TopicKind::kFailed},
      {EngineByName("nodebb"), 404, nodebbGone, TopicKind::kMissing},
      {EngineByName("nodebb"), 401, R"("not-authorized")", TopicKind::kMissing},
      {EngineByName("nodebb"), 401, "not-authorized", TopicKind::kFailed},
      {EngineByName("nodebb"), 404, Fixture("proxy-404.html"), TopicKind::kFailed},
      {EngineByName("nodebb"), 200, Fixture("captive-portal.html"), TopicKind::kFailed},
      {EngineByName("phpbb"), 404, Fixture("phpbb-no-topic.html"), TopicKind::kMissing},
      {EngineByName("phpbb"), 200, Fixture("phpbb-no-topic.html"), TopicKind::kMissing},
      {EngineByName("phpbb"), 200, Fixture("phpbb-login.html"), TopicKind::kMissing},
      {EngineByName("phpbb"), 403, Fixture("login-wall.html"), TopicKind::kFailed},
      {EngineByName("phpbb"), 404, Fixture("proxy-404.html"), TopicKind::kFailed},
      {EngineByName("phpbb"), 200, Fixture("captive-portal.html"), TopicKind::kFailed},
      {EngineByName("phpbb"), 502, Fixture("phpbb-no-topic.html"), TopicKind::kFailed},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadTopicReply(*c.engine, kSite, 9, Reply(c.status, c.body)).kind, c.kind)
        << c.engine->name << " " << c.status << " " << c.body.substr(0, 60);
  }
}

// NodeBB 1.4 answers a missing topic with a bare "Not Found", and names itself in a header.
TEST(ReadTopicReply, NodebbsBareNotFoundIsGoneOnlyWithItsName) {
  // One reply is changed step by step, so each result hangs on a single difference: the name turns
  // the 404 into a missing topic, and the 502 undoes that even with the name still there.
  EngineReply reply = Reply(404, "Not Found", "text/plain; charset=utf-8");
  EXPECT_EQ(ReadTopicReply(*EngineByName("nodebb"), kSite, 9, reply).kind, TopicKind::kFailed);
  reply.poweredBy = "NodeBB";
  EXPECT_EQ(ReadTopicReply(*EngineByName("nodebb"), kSite, 9, reply).kind, TopicKind::kMissing);
  reply.status = 502;
  EXPECT_EQ(ReadTopicReply(*EngineByName("nodebb"), kSite, 9, reply).kind, TopicKind::kFailed);
}

TEST(ReadTopicReply, ABotShieldsAnswerIsNeverGone) {
  // The table above reads this same page and status as a missing topic, so only the flag can make
  // the difference here.
  EngineReply reply = Reply(404, Fixture("phpbb-no-topic.html"));
  reply.challenge = true;
  EXPECT_EQ(ReadTopicReply(*EngineByName("phpbb"), kSite, 9, reply).kind, TopicKind::kFailed);
}

// Replies are the posts without the opening one, so 3 posts give 2 and "12 345" gives 12344. In "5
// posts, 1234 views" the second number belongs to something else, and the result is 4. A title
// that is blank once decoded, as "&#32; " is, makes the whole reading fail.
TEST(ReadTopicReply, SmallReadings) {
  // Half a surrogate pair in a title becomes U+FFFD, the bytes EF BF BD, and one inside a post
  // must not spoil the reading. In the next row the JSON holds an escaped backslash followed by
  // plain "ud83d", so nothing is replaced. The no-break space literal is split in two because a
  // hex escape would otherwise take in the digits after it.
  const struct {
    std::string name;
    const ForumEngine* engine;
    EngineReply reply;
    std::optional<std::string> title;  // none: no answer
    int32_t replies;
  } cases[] = {
      {"LoneSurrogateInAPost", EngineByName("discourse"),
       Reply(
           200,
           R"({"title":"T\ud83d","posts_count":3,"post_stream":{"posts":[{"cooked":"\udc00 \ud83d\ude00"}]}})"),
       "T\xEF\xBF\xBD", 2},
      {"EscapedBackslashBeforeU", EngineByName("discourse"),
       Reply(200, R"({"title":"a\\ud83d","posts_count":1})"), "a\\ud83d", 0},
      {"BlankTitle", EngineByName("discourse"), Reply(200, R"({"title":"  \t ","posts_count":3})"),
       std::nullopt, 0},
      {"BlankNodebbTitle", EngineByName("nodebb"),
       Reply(200, R"({"title":"&#32; ","postcount":3})"), std::nullopt, 0},
      {"Windows1251Page", EngineByName("phpbb"), Reply(200, Fixture("phpbb-cp1251.html")),
       "Как подключить сокет", 1233},
      {"Windows1251ByHeader", EngineByName("phpbb"),
       Reply(200, Utf8ToCp1251(TopicPage("Тема", "10 posts")), "text/html; charset=windows-1251"),
       "Тема", 9},
      {"GroupedBySpace", EngineByName("phpbb"), Reply(200, TopicPage("Тема", "12 345 сообщений")),
       "Тема", 12344},
      {"GroupedByNoBreakSpace", EngineByName("phpbb"),
       Reply(200, TopicPage("Тема",
                            "2\xC2\xA0"
                            "001 posts")),
       "Тема", 2000},
      {"NotAGroup", EngineByName("phpbb"), Reply(200, TopicPage("Тема", "5 posts, 1234 views")),
       "Тема", 4},
  };
  for (const auto& c : cases) {
    const TopicState state = ReadTopicReply(*c.engine, kSite, 9, c.reply);
    // For these rows only the kind is checked, as a failed reading has no title or count to
    // compare.
    if (!c.title) {
      EXPECT_EQ(state.kind, TopicKind::kFailed) << c.name;
      continue;
    }
    // Stops the whole test, later rows included, since the facts below mean something only for a
    // topic that was found.
    ASSERT_EQ(state.kind, TopicKind::kFound) << c.name << ": " << state.problem;
    EXPECT_EQ(state.facts.titleUtf8, *c.title) << c.name;
    EXPECT_EQ(state.facts.replies, c.replies) << c.name;
  }
}

TEST(ReadPhpbbPage, ReadsTheCountBeforeThePageLinks) {
  // The count shares its block with the links to further pages, whose numbers must not be taken
  // for it.
  const TopicState page =
      ReadTopicReply(*EngineByName("phpbb"), kSite, 9, Reply(200, R"(<html><body id="phpbb">
    <h2 class="topic-title"><a href="./viewtopic.php?t=9">Long &amp; busy</a></h2>
    <div class="action-bar bar-top"><div class="pagination">
      45 posts
      <ul><li class="active"><span>1</span></li><li><a href="./viewtopic.php?t=9&amp;start=10">2</a></li></ul>
    </div></div></body></html>)"));
  ASSERT_EQ(page.kind, TopicKind::kFound) << page.problem;
  EXPECT_EQ(page.facts.titleUtf8, "Long & busy");
  // 45 posts less the opening one are 44; the 2 from the list must neither replace the 45 nor join
  // it.
  EXPECT_EQ(ReadTopicReply(*EngineByName("phpbb"), kSite, 9,
                           Reply(200, TopicPage("Long", "45 posts <ul><li>2</li></ul>")))
                .facts.replies,
            44);
}

TEST(ReadPhpbbPage, APageWithoutTheTopicIsNoAnswer) {
  // In turn: neither title nor count, a title without a count, a count under a forum's heading
  // instead of a topic's, and a count block without a digit.
  for (const char* page :
       {"<html><body><form id=\"login\">Log in</form></body></html>",
        "<h2 class=\"topic-title\"><a>Title</a></h2>",
        "<h2 class=\"forum-title\"><a>Forum</a></h2><div class=\"pagination\">5 posts</div>",
        "<h2 class=\"topic-title\"><a>T</a></h2><div class=\"pagination\">no number</div>"}) {
    EXPECT_EQ(ReadTopicReply(*EngineByName("phpbb"), kSite, 9, Reply(200, page)).kind,
              TopicKind::kFailed)
        << page;
  }
}

std::string Repeated(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// Shapes that nest the parser deeply or crowd it, each within the 2 MiB answer cap, against
// pages as deep or as long as forums make them.
TEST(ReadPhpbbPage, PagesBeyondTheParsersBoundsAreNotParsed) {
  // This readable topic follows each opening below, so a failure comes from the markup before it
  // and not from a missing title or count.
  const std::string topic = TopicPage("T", "5 posts");
  // The failing rows grow in depth, elements, attributes or work per tag. Several hold end tags
  // that close nothing: one in a comment, one with a space after the slash, or a span's behind an
  // open div. "--!>" does end a comment, so the divs after it are real, and a style inside svg
  // holds elements, not raw text. Each stray "</x>" is looked for through all open spans: 250 of
  // them times 500,000 tags is 125 million steps, against 30,000 in the last row, which is still
  // read.
  const struct {
    std::string name;
    std::string before;
    TopicKind kind;
  } cases[] = {
      {"ManyShallowBlocks", Repeated("<div><br><img src=x><p>text</p></div>", 2000),
       TopicKind::kFound},
      {"UnclosedListItems", Repeated("<ul>" + Repeated("<li>item", 50) + "</ul>", 40),
       TopicKind::kFound},
      {"ScriptWithMarkup",
       "<script>var s = '<div><div><div>' + (a<b);</script>" + Repeated("<p>x", 300),
       TopicKind::kFound},
      {"DeepDivs", Repeated("<div>", 100000), TopicKind::kFailed},
      {"EndTagsClosingNothing", Repeated("<div></span>", 20000), TopicKind::kFailed},
      {"SpacedEndTags", Repeated("<div></ div>", 20000), TopicKind::kFailed},
      {"EndTagsInComments", Repeated("<div><!--</div>-->", 20000), TopicKind::kFailed},
      {"EndTagsBehindBlocks", Repeated("<span><div></span>", 20000), TopicKind::kFailed},
      {"CommentEndedByBang", "<!-- --!>" + Repeated("<div>", 20000) + "-->", TopicKind::kFailed},
      {"SvgStyle", "<svg><style>" + Repeated("<g>", 20000), TopicKind::kFailed},
      {"ManyElements", Repeated("<p>", 400000), TopicKind::kFailed},
      {"ManyAttributes", "<div " + Repeated("a ", 300000) + ">", TopicKind::kFailed},
      {"StrayEndTagsUnderDeepNesting", Repeated("<span>", 250) + Repeated("</x>", 500000),
       TopicKind::kFailed},
      {"AFewStrayEndTags", Repeated("<span>", 30) + Repeated("</x>", 1000), TopicKind::kFound},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadTopicReply(*EngineByName("phpbb"), kSite, 9, Reply(200, c.before + topic)).kind,
              c.kind)
        << c.name;
  }
  // 250 formatting elements that the parser makes again in each of 2,000 blocks: 26 kB of page,
  // half a million elements.
  std::string reopened = "<div>";
  // The ids must differ. An HTML parser keeps at most three identical formatting elements for
  // reopening, so plain <b> tags would come back three to a block, 6,000 in all.
  for (int i = 0; i < 250; ++i) reopened += "<b id=" + std::to_string(i) + ">";
  // The x is needed: text in the new block is what makes the parser reopen the elements.
  reopened += "</div>" + Repeated("<div>x</div>", 2000);
  // The topic comes first here, so the page is refused as a whole even though its title and count
  // stand before the costly part.
  EXPECT_EQ(ReadTopicReply(*EngineByName("phpbb"), kSite, 9, Reply(200, topic + reopened)).kind,
            TopicKind::kFailed);
  // The bounds hold for short texts as well as pages: first plain depth, then end tags that match
  // nothing while ever more elements stay open.
  EXPECT_FALSE(HtmlText(Repeated("<b>", 100000) + "x"));
  EXPECT_FALSE(HtmlText(Repeated("<b></i>", 30000) + "x"));
  // Decoded once and not parsed again, so the escaped <b> stays text.
  EXPECT_EQ(HtmlText("Q&amp;A &lt;b&gt;"), "Q&A <b>");
}

TEST(ReadTopicReply, JsonNestedBeyondAnyEnginesIsNoAnswer) {
  // The brackets sit in a field beside the title and the count, which stay the same, so depth
  // alone decides the result.
  const auto nested = [](int depth) {
    return R"({"title":"T","posts_count":2,"post_stream":)" + Repeated("[", depth) +
           Repeated("]", depth) + "}";
  };
  EXPECT_EQ(ReadTopicReply(*EngineByName("discourse"), kSite, 9, Reply(200, nested(20))).kind,
            TopicKind::kFound);
  EXPECT_EQ(ReadTopicReply(*EngineByName("discourse"), kSite, 9, Reply(200, nested(100))).kind,
            TopicKind::kFailed);
  // Two million brackets still fit in 2 MiB. A parser that calls itself for each level could run
  // out of stack here, so the answer has to be refused by its depth.
  EXPECT_EQ(ReadTopicReply(*EngineByName("discourse"), kSite, 9, Reply(200, nested(1000000))).kind,
            TopicKind::kFailed);
}

}  // namespace
