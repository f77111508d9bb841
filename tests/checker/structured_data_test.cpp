// What the structured-data reader takes from a page's schema.org data, and what it leaves.
#include "checker/engines/reading/structured_data.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "checker/engines/engine_list.h"

namespace {

// Feeds small hand-built pages to the reader at two levels. ReadPostingData is checked for the
// postings it takes from a page, and ReadStructuredTopic for turning a whole reply and the topic
// asked for into kFound with facts, or kFailed. NamesTopic, the comparison of a posting's address
// with a topic, has its own table. Most tests build pages with the helpers here and run a table of
// named cases, the name going into the failure message. Nothing but the constant kTopic is shared,
// so the tests may run in any order.
std::string LdJson(const std::string& json) {
  return "<html><head><script type=\"application/ld+json\">" + json +
         "</script></head><body></body></html>";
}

// Zero `times` gives an empty string. The nesting test uses this to build pages too deep to write
// out.
std::string Repeated(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// A counter of comments, the type's address written as `type`.
std::string Counter(const std::string& type, int count) {
  // `type` goes in as raw JSON, so a caller brings the quotes of a string itself, or passes an
  // object such as {"@type":"CommentAction"}. The count is written as a JSON number, not as text.
  return R"({"@type":"InteractionCounter","interactionType":)" + type +
         R"(,"userInteractionCount":)" + std::to_string(count) + "}";
}

TEST(ReadPostingData, FindsThePostingInEachShape) {
  // The counts 900 and 8 differ from every expected reply count, so a wrong counter shows in the
  // failure. In CountersInAnArray the comment counter, 7, stands between these two: taking the
  // first, the last or the sum (915) would fail.
  const std::string views = Counter(R"("https://schema.org/ViewAction")", 900);
  const std::string likes = Counter(R"("https://schema.org/LikeAction")", 8);
  const struct {
    std::string name;
    std::string page;
    std::optional<std::string> title;  // none: no posting
    // With a title, none means the posting is found but has no count, which is not the same as 0:
    // QuestionUncounted expects none, QuestionCountedByItsPage expects 0. Without a title this
    // field is not compared.
    std::optional<int64_t> replies;
  } cases[] = {
      {"CommentCount",
       LdJson(R"({"@context":"https://schema.org","@type":"DiscussionForumPosting",)"
              R"("headline":"Тема","commentCount":5})"),
       "Тема", 5},
      {"CountAsText",
       LdJson(R"({"@type":"DiscussionForumPosting","headline":"T","commentCount":"12"})"), "T", 12},
      {"OneCounter",
       LdJson(R"({"@type":"https://schema.org/DiscussionForumPosting","headline":"T",)"
              R"("interactionStatistic":)" +
              Counter(R"("https://schema.org/CommentAction")", 3) + "}"),
       "T", 3},
      {"CountersInAnArray",
       LdJson(R"({"interactionStatistic":[)" + views + "," +
              Counter(R"("http://schema.org/CommentAction")", 7) + "," + likes +
              R"(],"@type":"http://schema.org/DiscussionForumPosting","name":"T"})"),
       "T", 7},
      {"ReplyActionByName",
       LdJson(R"({"@type":"DiscussionForumPosting","headline":"T","interactionStatistic":)" +
              Counter(R"("ReplyAction")", 4) + "}"),
       "T", 4},
      {"ActionAsAnObject",
       LdJson(R"({"@type":"DiscussionForumPosting","headline":"T","interactionStatistic":)" +
              Counter(R"({"@type":"CommentAction"})", 2) + "}"),
       "T", 2},
      {"OtherCountersOnly",
       LdJson(R"({"@type":"DiscussionForumPosting","headline":"T","interactionStatistic":[)" +
              views + "," + likes + "]}"),
       "T", std::nullopt},
      {"HeadlineBeforeName",
       LdJson(R"({"@type":"DiscussionForumPosting","name":"N","headline":"H","commentCount":1})"),
       "H", 1},
      {"TypesInAnArray",
       LdJson(R"({"@type":["SocialMediaPosting","DiscussionForumPosting"],"headline":"T",)"
              R"("commentCount":1})"),
       "T", 1},
      {"MainEntityOfAWebPage",
       LdJson(R"({"@type":"WebPage","name":"Page","mainEntity":{"@type":"DiscussionForumPosting",)"
              R"("headline":"T","commentCount":6}})"),
       "T", 6},
      {"InAGraph",
       LdJson(R"({"@context":"https://schema.org","@graph":[{"@type":"BreadcrumbList","name":"B"},)"
              R"({"@type":"WebPage","mainEntity":{"@type":"DiscussionForumPosting","headline":"T",)"
              R"("commentCount":9}}]})"),
       "T", 9},
      {"QuestionOfAQAPage",
       LdJson(R"({"@type":"QAPage","name":"Page","mainEntity":{"@type":"Question","name":"Q",)"
              R"("answerCount":3,"acceptedAnswer":{"@type":"Answer","text":"A"}}})"),
       "Q", 3},
      // As Invision Community 4.7 writes an unanswered question (forums topic.php).
      {"QuestionCountedByItsPage",
       LdJson(R"({"name":"Q","interactionStatistic":[)" + views + "," +
              Counter(R"("http://schema.org/CommentAction")", 0) +
              R"(],"@context":"http://schema.org","@type":"QAPage","mainEntity":)"
              R"({"@type":"Question","name":"Q","text":"How?"}})"),
       "Q", 0},
      {"QuestionUncounted",
       LdJson(R"({"@type":"QAPage","mainEntity":{"@type":"Question","name":"Q"}})"), "Q",
       std::nullopt},
      {"QuestionAlone", LdJson(R"({"@type":"Question","name":"Q","answerCount":3})"), std::nullopt,
       std::nullopt},
      {"CommentsCountNothing",
       LdJson(R"({"@type":"DiscussionForumPosting","headline":"T","comment":[)"
              R"({"@type":"DiscussionForumPosting","headline":"C","commentCount":4}]})"),
       "T", std::nullopt},
      {"ForeignType",
       LdJson(R"({"@type":"http://example.org/DiscussionForumPosting","headline":"T",)"
              R"("commentCount":1})"),
       std::nullopt, std::nullopt},
      {"SeveralBlocks",
       "<script type=\"application/ld+json\">{\"@type\":\"Organization\",\"name\":\"O\"}</script>"
       "<script type=\"application/ld+json\">{\"@type\":\"DiscussionForumPosting\", broken</script>"
       "<script type=\"application/LD+JSON\">{\"@type\":\"DiscussionForumPosting\","
       "\"headline\":\"Second\",\"commentCount\":2}</script>",
       "Second", 2},
      {"JsonEscapes",
       LdJson(R"({"@type":"DiscussionForumPosting","headline":"Q\u0026A \u003cb\u003e \u0442",)"
              R"("commentCount":0})"),
       "Q&A <b> т", 0},
      // As NodeBB's Harmony theme writes it (templates/topic.tpl).
      {"Microdata",
       R"(<div itemid="/topic/1/t" itemscope itemtype="https://schema.org/DiscussionForumPosting">
            <meta itemprop="headline" content="Q&amp;A &lt;b&gt;">
            <div itemprop="author" itemscope itemtype="https://schema.org/Person">
              <meta itemprop="name" content="ivan"></div>
            <div itemprop="interactionStatistic" itemscope itemtype="https://schema.org/InteractionCounter">
              <meta itemprop="interactionType" content="https://schema.org/CommentAction">
              <meta itemprop="userInteractionCount" content="41"></div>
            <div itemprop="interactionStatistic" itemscope itemtype="https://schema.org/InteractionCounter">
              <meta itemprop="interactionType" content="https://schema.org/LikeAction">
              <meta itemprop="userInteractionCount" content="5"></div></div>)",
       "Q&A <b>", 41},
      {"MicrodataByText",
       R"(<article itemscope itemtype="http://schema.org/DiscussionForumPosting">
            <h1 itemprop="headline">Тема &amp; <i>вопрос</i></h1>
            <section itemscope itemtype="http://schema.org/Comment"><span itemprop="commentCount">1</span></section>
            <span itemprop="commentCount">12</span>
          </article>)",
       "Тема & вопрос", 12},
      {"MicrodataQuestion",
       R"(<body itemscope itemtype="https://schema.org/QAPage"><div itemprop="mainEntity" itemscope
            itemtype="https://schema.org/Question"><h1 itemprop="name">Q</h1>
            <div itemprop="answerCount">2</div></div></body>)",
       "Q", 2},
      {"NoData", "<html><body><h1>Тема</h1></body></html>", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto postings = ReadPostingData(c.page);
    // A case without a title wants no posting at all; one with an empty title would fail here.
    if (!c.title) {
      EXPECT_TRUE(postings.empty()) << c.name;
      continue;
    }
    // The checks below need a first posting, so an empty result ends the whole test and the later
    // cases do not run.
    ASSERT_FALSE(postings.empty()) << c.name;
    EXPECT_EQ(postings.front().titleUtf8, *c.title) << c.name;
    // Compared as optionals, so a missing count does not pass for 0. CommentsCountNothing relies
    // on this: the 4 belongs to a nested comment and must not become the topic's count.
    EXPECT_EQ(postings.front().replies, c.replies) << c.name;
  }
}

// A successful reply with the given body; the other fields keep their defaults, so cases differ
// only by their page.
EngineReply Page(std::string body) {
  EngineReply reply;
  reply.status = 200;
  reply.body = std::move(body);
  return reply;
}

// Its address is the one the `own` posting below carries. No id reader is given, unlike the
// xenforo topic in the NamesTopic test.
const AskedTopic kTopic{"http://127.0.0.1/discussion/1", 1};

TEST(ReadStructuredTopic, ATitleWithoutACountIsNoAnswer) {
  // Finding a posting is not enough here: ReadPostingData does return one that has a title and no
  // count, but no topic state can be made of it.
  EXPECT_EQ(ReadStructuredTopic(
                Page(LdJson(R"({"@type":"DiscussionForumPosting","headline":"T"})")), kTopic)
                .kind,
            TopicKind::kFailed);
  // An explicit 0 is a real answer, unlike the missing count above.
  const TopicState zero = ReadStructuredTopic(
      Page(LdJson(R"({"@type":"DiscussionForumPosting","headline":"T","commentCount":0})")),
      kTopic);
  ASSERT_EQ(zero.kind, TopicKind::kFound);
  EXPECT_EQ(zero.facts.replies, 0);
  // The reverse gap fails too: a count of 3 with no title.
  EXPECT_EQ(ReadStructuredTopic(
                Page(LdJson(R"({"@type":"DiscussionForumPosting","commentCount":3})")), kTopic)
                .kind,
            TopicKind::kFailed);
}

// What counts as the topic's own address in a posting: the forum's canonical scheme, port and
// "www." may differ from the address the bridge is given; another path is another topic.
TEST(NamesTopic, ComparesHostAndPathLoosely) {
  // With topicIdIn given, the id read from the path decides: "how-to.5" matches "/threads/5/"
  // although the paths differ, while "how-to.55" and "/members/ivan.5/" do not.
  const AskedTopic xenforo{"http://127.0.0.1:8080/threads/5/", 5,
                           EngineByName("xenforo")->topicIdIn};
  // Without an id reader the path itself is compared. A closing slash or a fragment makes no
  // difference, but "?page=2" does.
  const AskedTopic page{"http://Forum.example/discussion/5", 5};
  const struct {
    // A reference to one of the two topics above, which must outlive the table.
    const AskedTopic& topic;
    // May be a path alone, which is taken as on the topic's own host; an empty address names no
    // topic.
    std::string address;
    bool names;
  } cases[] = {
      {xenforo, "https://127.0.0.1/threads/how-to.5/", true},
      {xenforo, "http://127.0.0.1:8080/threads/5/#post-9", true},
      {xenforo, "/threads/how-to.5/", true},
      {xenforo, "http://127.0.0.1/threads/how-to.55/", false},
      {xenforo, "http://127.0.0.1/members/ivan.5/", false},
      {xenforo, "http://elsewhere.example/threads/how-to.5/", false},
      {page, "HTTPS://www.FORUM.example/discussion/5/", true},
      {page, "http://forum.example/discussion/5#c3", true},
      {page, "http://forum.example/discussion/5?page=2", false},
      {page, "http://forum.example/discussion/50", false},
      {page, "http://forum.example.evil/discussion/5", false},
      {page, "", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NamesTopic(c.address, c.topic), c.names) << c.topic.address << " " << c.address;
  }
}

// The topic's own posting among others, in one block or several, JSON-LD or microdata.
TEST(ReadStructuredTopic, ReadsThePostingThatNamesTheTopic) {
  // Builds one posting whose title repeats its count, such as "T4" for 4. An empty `url` leaves
  // the property out altogether rather than writing an empty one.
  const auto posting = [](const std::string& url, int count) {
    return R"({"@type":"DiscussionForumPosting","headline":"T)" + std::to_string(count) +
           R"(","commentCount":)" + std::to_string(count) +
           (url.empty() ? "" : R"(,"url":")" + url + "\"") + "}";
  };
  const std::string own = posting("http://127.0.0.1/discussion/1", 4);
  // In most cases 999 in the result means the wrong posting was taken. Two cases do expect it:
  // AsAPagesEntity, where `bare` gets its address from the page around it, and
  // AloneWithoutAddress.
  const std::string other = posting("http://127.0.0.1/discussion/2", 999);
  const std::string bare = posting("", 999);
  const struct {
    std::string name;
    std::string page;
    // OnlyOthers and AloneWithoutAddress belong together: a posting without an address is accepted
    // when it is the page's only one, but not beside a posting of another topic.
    std::optional<int32_t> replies;  // none: no answer
  } cases[] = {
      {"OwnAfterAnother", LdJson(other) + LdJson(own), 4},
      {"OwnAfterOneWithoutAddress", LdJson(bare) + LdJson(own), 4},
      {"InOneGraph", LdJson(R"({"@graph":[)" + other + "," + own + "]}"), 4},
      {"AsAPagesEntity",
       LdJson(other) + LdJson(R"({"@type":"WebPage","url":"http://127.0.0.1/discussion/1",)"
                              R"("mainEntity":)" +
                              bare + "}"),
       999},
      {"ByMainEntityOfPage",
       LdJson(other) + LdJson(R"({"@type":"DiscussionForumPosting","headline":"T","commentCount":)"
                              R"(4,"mainEntityOfPage":{"@type":"WebPage","@id":)"
                              R"("http://127.0.0.1/discussion/1"}})"),
       4},
      {"OnlyOthers", LdJson(other) + LdJson(bare), std::nullopt},
      {"AloneWithoutAddress", LdJson(bare), 999},
  };
  for (const auto& c : cases) {
    const TopicState state = ReadStructuredTopic(Page(c.page), kTopic);
    if (!c.replies) {
      EXPECT_EQ(state.kind, TopicKind::kFailed) << c.name;
      continue;
    }
    // The reader's own problem text goes into the message, and the test stops before reading the
    // facts of a topic that was not found.
    ASSERT_EQ(state.kind, TopicKind::kFound) << c.name << ": " << state.problem;
    EXPECT_EQ(state.facts.replies, *c.replies) << c.name;
  }
}

// Nesting that no engine's data has is not read, in JSON-LD or in microdata, and costs little.
TEST(ReadPostingData, NestingBeyondTheBoundsIsNotRead) {
  // Puts `depth` arrays, one inside another, under a property "x" next to a complete posting, so
  // only the nesting can keep the posting from being read.
  const auto nested = [](int depth) {
    return LdJson(R"({"@type":"DiscussionForumPosting","headline":"T","commentCount":1,"x":)" +
                  Repeated("[", depth) + Repeated("]", depth) + "}");
  };
  // The bound lies somewhere from 20 to 99 arrays; the test does not fix it more closely, so it
  // can be moved within that range.
  EXPECT_FALSE(ReadPostingData(nested(20)).empty());
  EXPECT_TRUE(ReadPostingData(nested(100)).empty());
  // A million levels, about 2 MB of brackets: a reader that recursed once per level with no bound
  // could run out of stack here.
  EXPECT_TRUE(ReadPostingData(nested(1000000)).empty());
  // The posting's own title and count stand before 200 comments nested in each other; the 201st
  // closing tag is for the posting itself. Too much depth below a posting must not lose the
  // posting.
  const std::string deepItems =
      "<div itemscope itemtype=\"https://schema.org/DiscussionForumPosting\">"
      "<meta itemprop=\"headline\" content=\"T\"><meta itemprop=\"commentCount\" content=\"1\">" +
      Repeated("<div itemprop=\"comment\" itemscope itemtype=\"https://schema.org/Comment\">",
               200) +
      Repeated("</div>", 201);
  EXPECT_FALSE(ReadPostingData(deepItems).empty());
  // Here the depth lies above the data: the block itself is shallow, but it sits under 100000
  // unclosed elements and so is not reached.
  EXPECT_TRUE(ReadPostingData(
                  Repeated("<div>", 100000) +
                  LdJson(R"({"@type":"DiscussionForumPosting","headline":"T","commentCount":1})"))
                  .empty());
}

}  // namespace
