// Forum addresses and phpBB pages, read without a server.
#include "checker/forum_engine.h"

#include <gtest/gtest.h>

#include "checker/html_reading.h"

namespace {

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

TEST(ReadPhpbbTopic, ReadsTheCountBeforeThePageLinks) {
  const auto topic = ReadPhpbbTopic(R"(<html><body>
    <h2 class="topic-title"><a href="./viewtopic.php?t=9">Long &amp; busy</a></h2>
    <div class="action-bar bar-top"><div class="pagination">
      45 posts
      <ul><li class="active"><span>1</span></li><li><a href="./viewtopic.php?t=9&amp;start=10">2</a></li></ul>
    </div></div></body></html>)");
  ASSERT_TRUE(topic);
  EXPECT_EQ(topic->titleUtf8, "Long & busy");
  EXPECT_EQ(ReadTopicReply(Engine::kPhpBB, 200, R"(<h2 class="topic-title"><a>Long</a></h2>
    <div class="pagination">45 posts <ul><li>2</li></ul></div>)")
                .facts.replies,
            44);
}

TEST(ReadPhpbbTopic, APageWithoutTheTopicIsNoAnswer) {
  for (const char* page :
       {"<html><body><form id=\"login\">Log in</form></body></html>",
        "<h2 class=\"topic-title\"><a>Title</a></h2>",
        "<h2 class=\"forum-title\"><a>Forum</a></h2><div class=\"pagination\">5 posts</div>",
        "<h2 class=\"topic-title\"><a>T</a></h2><div class=\"pagination\">no number</div>"}) {
    EXPECT_EQ(ReadTopicReply(Engine::kPhpBB, 200, page).kind, TopicKind::kFailed) << page;
  }
}

TEST(ReadPhpbbTopic, APageNestedDeeperThanAnyForumIsNotParsed) {
  const std::string topic =
      R"(<h2 class="topic-title"><a>T</a></h2><div class="pagination">5 posts</div>)";
  std::string page;
  for (int i = 0; i < 400; ++i) page += "<div><br><img src=x><p>text</p>";
  EXPECT_EQ(ReadTopicReply(Engine::kPhpBB, 200, page + topic).kind, TopicKind::kFound);
  for (int i = 0; i < 100000; ++i) page += "<div>";
  EXPECT_EQ(ReadTopicReply(Engine::kPhpBB, 200, page + topic).kind, TopicKind::kFailed);
  std::string title;
  for (int i = 0; i < 100000; ++i) title += "<b>";
  EXPECT_TRUE(HtmlText(title + "x").empty());
}

}  // namespace
