/*
 * Runs a CheckerServer inside the test process and talks to it over HTTP with the program's own
 * request builders, so both sides must agree on addresses and encoding. The fixture writes a
 * topics file, starts the server on it and points a setup record at its address; tests then ask
 * for titles, counts and forum pages. Further tests rewrite the file, let the server simulate
 * changing topics, or write a demo folder and load it back through the settings and posts readers.
 */
#include "checker/demo/checker_server.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <random>

#include "checker/demo/demo_folder.h"
#include "listener/checker_request.h"
#include "listener/http_client.h"
#include "records/posts_file.h"
#include "records/setup_file.h"
#include "support/memory_password_store.h"
#include "support/temp_dir.h"
#include "text/day_count.h"
#include "text/fixed_text.h"

namespace {

// "Тема & ответ" in UTF-8 in the file; the checker serves it in Windows-1251.
constexpr char kTitleUtf8[] = "Тема & ответ";
constexpr char kTitleCp1251[] = "\xD2\xE5\xEC\xE0 & \xEE\xF2\xE2\xE5\xF2";
// "Ответ " in Windows-1251.
constexpr char kReplyCp1251[] = "\xCE\xF2\xE2\xE5\xF2 ";

class CheckerServerTest : public testing::Test {
 protected:
  void SetUp() override {
    // The rows differ on purpose: 1002 has enough replies for a second page, 1003 is not a number,
    // and 1005 has the count of a missing topic. In 1004 the file holds a backslash and an "n",
    // which the server sends as a real line break. The last id does not fit a signed 32-bit
    // number.
    WriteBytes(topicsPath, std::string("1001\t17\t") + kTitleUtf8 + "\n" +
                               "1002\t45\tForty-five\n"
                               "1003\t17a\tLetters\n"
                               "1004\t17\\n\tLine break\n"
                               "1005\t-1\tGone\n"
                               "4294967295\t3\tHighest id\n");
    CheckerOptions options;
    options.topicsFile = topicsPath;
    server = std::make_unique<CheckerServer>(options);
    server->Start();
    ApplySetupDefaults(setup);
    StoreField(setup.checkerUrl, server->BaseUrl() + "/forums/post_test.php");
    StoreField(setup.forumUrl, server->BaseUrl() + "/forums/index.php");
  }

  // The request carries the id as a signed number, so 4294967295 is sent as -1 and the server has
  // to find the row of the unsigned id.
  std::string Ask(uint32_t id, CheckerQuestion question) {
    return client.Get(BuildCheckerRequest(setup, id, question));
  }

  // Forum 3 and session 77 are fixed here because the links inside the served page must repeat
  // them.
  std::string Page(uint32_t id, int32_t start) {
    SPostInfo post{};
    post.postId = id;
    post.forumId = 3;
    StoreField(post.session, "77");
    return client.Get(BuildTopicAddress(setup, post, start));
  }

  TempDir folder;
  // Members are initialised in the order of declaration, so folder has to stay above this line.
  const std::string topicsPath = folder.File("topics.txt");
  std::unique_ptr<CheckerServer> server;
  SSetupData setup;
  HttpClient client;  // declared last: gone before the server stops, closing its connection
};

TEST_F(CheckerServerTest, ServesTitlesInWindows1251) {
  EXPECT_EQ(Ask(1001, CheckerQuestion::kTitle), kTitleCp1251);
  EXPECT_EQ(Ask(4294967295u, CheckerQuestion::kTitle), "Highest id");
}

struct CountCase {
  uint32_t id;
  std::string body;
};

class ServedCountTest : public CheckerServerTest, public testing::WithParamInterface<CountCase> {};

// The column is sent without being parsed, so "17a" and a trailing line break reach the client,
// whose own reader must refuse them.
TEST_P(ServedCountTest, IsTheFileColumnVerbatim) {
  EXPECT_EQ(Ask(GetParam().id, CheckerQuestion::kReplies), GetParam().body);
}

INSTANTIATE_TEST_SUITE_P(Counts, ServedCountTest,
                         testing::Values(CountCase{1001, "17"}, CountCase{1003, "17a"},
                                         CountCase{1004, "17\n"}, CountCase{1005, "-1"},
                                         CountCase{4294967295u, "3"},
                                         CountCase{999, "-1"}));  // not in the file

TEST_F(CheckerServerTest, AnUnknownTopicHasAnEmptyTitle) {
  EXPECT_EQ(Ask(999, CheckerQuestion::kTitle), "");
}

TEST_F(CheckerServerTest, PicksUpARewrittenFile) {
  EXPECT_EQ(Ask(1001, CheckerQuestion::kReplies), "17");
  WriteBytes(topicsPath, "1001\t18\tT\n");
  // Both writes may fall into one step of the file clock, so the time is moved two seconds on to
  // make the change visible. Topic 1002 then answers "-1": the new table replaces the old one and
  // is not merged into it.
  std::filesystem::last_write_time(
      topicsPath, std::filesystem::last_write_time(topicsPath) + std::chrono::seconds(2));
  EXPECT_EQ(Ask(1001, CheckerQuestion::kReplies), "18");
  EXPECT_EQ(Ask(1002, CheckerQuestion::kReplies), "-1");
}

TEST_F(CheckerServerTest, CountsEveryRequest) {
  EXPECT_EQ(server->RequestCount(), 0u);
  Ask(1001, CheckerQuestion::kTitle);
  Ask(1001, CheckerQuestion::kReplies);
  Page(1002, 0);
  // A request for an unknown path fails for the client but still counts, which makes it the
  // fourth.
  EXPECT_THROW(client.Get(server->BaseUrl() + "/elsewhere"), HttpError);
  EXPECT_EQ(server->RequestCount(), 4u);
}

TEST_F(CheckerServerTest, AnswersOnlyOnItsExactPaths) {
  // The "X" stands where the path has its dot, so matching the path as an unescaped regular
  // expression would let it through. The next request does the same for a path with extra text at
  // the end.
  EXPECT_THROW(client.Get(server->BaseUrl() + "/forums/post_testXphp?post_id=1001&how_many"),
               HttpError);
  EXPECT_THROW(client.Get(server->BaseUrl() + "/forums/index.php/x?t=1002"), HttpError);
}

TEST_F(CheckerServerTest, ForumPageListsThirtyPostsFromTheStart) {
  const std::string page = Page(1002, 30);
  EXPECT_NE(page.find("charset=\"windows-1251\""), std::string::npos);
  // The closing tag belongs to the searched text; without it, reply 4 would be found inside 45.
  const auto listed = [&](int reply) {
    return page.find("<li>" + std::string(kReplyCp1251) + std::to_string(reply) + "</li>") !=
           std::string::npos;
  };
  EXPECT_FALSE(listed(29));
  // A page covers 30 numbers from its start, here 30 to 59, but topic 1002 ends at reply 45, so 46
  // must be absent.
  for (int reply = 30; reply <= 45; ++reply) EXPECT_TRUE(listed(reply)) << reply;
  EXPECT_FALSE(listed(46));
  // The link back goes to 30 - 30 = 0 and keeps forum and session. Inside the HTML attribute each
  // "&" is written as "&amp;".
  EXPECT_NE(page.find("href=\"/forums/index.php?t=1002&amp;f=3&amp;s=77&amp;st=0\""),
            std::string::npos);
}

TEST_F(CheckerServerTest, ForumFirstPageLinksToTheNext) {
  const std::string page = Page(1002, 0);
  EXPECT_NE(page.find("<li>" + std::string(kReplyCp1251) + "29</li>"), std::string::npos);
  EXPECT_EQ(page.find("<li>" + std::string(kReplyCp1251) + "30</li>"), std::string::npos);
  EXPECT_NE(page.find("&amp;st=30\""), std::string::npos);
}

TEST_F(CheckerServerTest, ForumPageEscapesTheTitle) {
  const std::string page = Page(1001, 0);
  EXPECT_NE(page.find("<h1>\xD2\xE5\xEC\xE0 &amp; \xEE\xF2\xE2\xE5\xF2</h1>"), std::string::npos);
}

// The page fails both for an id that is not in the file and for a row whose count is -1, although
// a count request for either gets a normal "-1" answer.
TEST_F(CheckerServerTest, ForumPageOfAMissingTopicIsNotFound) {
  EXPECT_THROW(Page(999, 0), HttpError);
  EXPECT_THROW(Page(1005, 0), HttpError);
}

TEST_F(CheckerServerTest, SimulationChangesServedCountsButNotTheFile) {
  const std::string fileBefore = ReadBytes(topicsPath);
  const auto timeBefore = std::filesystem::last_write_time(topicsPath);
  // A fixed seed makes the same draws on each run, so a failure can be repeated.
  std::mt19937 random(3);
  for (int tick = 0; tick < 30; ++tick) server->SimulateTick(random);
  EXPECT_EQ(ReadBytes(topicsPath), fileBefore);
  EXPECT_EQ(std::filesystem::last_write_time(topicsPath), timeBefore);
  const TopicTable fromFile = ParseTopics(fileBefore);
  bool changed = false;
  // What the server reports about its topics must match what it serves. The flag gathers
  // differences from the file, since without one the comparison would pass even if the ticks did
  // nothing.
  for (const auto& [id, topic] : server->Topics()) {
    EXPECT_EQ(Ask(id, CheckerQuestion::kReplies), topic.gone ? "-1" : topic.countBody) << id;
    changed |= topic.gone || topic.countBody != fromFile.at(id).countBody;
  }
  EXPECT_TRUE(changed);
  // A count that is not a number gives the simulation nothing to add to, so it stays as written.
  EXPECT_EQ(Ask(1003, CheckerQuestion::kReplies), "17a");
}

TEST_F(CheckerServerTest, AGoneTopicAnswersLikeAMissingOneUntilItComesBack) {
  std::mt19937 random(11);
  // 0 means that none is gone yet, which works because no row has that id. The limit of 1000 ticks
  // keeps the loop from running forever if no topic ever goes.
  uint32_t gone = 0;
  for (int tick = 0; tick < 1000 && gone == 0; ++tick) {
    server->SimulateTick(random);
    for (const auto& [id, topic] : server->Topics()) {
      if (topic.gone) gone = id;
    }
  }
  ASSERT_NE(gone, 0u);
  EXPECT_EQ(Ask(gone, CheckerQuestion::kTitle), "");
  EXPECT_EQ(Ask(gone, CheckerQuestion::kReplies), "-1");
  // One more tick must be enough to bring the topic back, with a title and a count other than -1.
  server->SimulateTick(random);
  EXPECT_NE(Ask(gone, CheckerQuestion::kTitle), "");
  EXPECT_NE(Ask(gone, CheckerQuestion::kReplies), "-1");
}

TEST_F(CheckerServerTest, DemoFolderPointsAtTheServerAndWatchesItsTopics) {
  const std::string demo = folder.File("demo");
  // Taken before the folder is written, so that the posts' request times can be checked from both
  // sides.
  const double before = NowAsDayCount();
  WriteDemoFolder(demo, server->BaseUrl(), server->Options(), server->Topics());
  // Writing the demo must leave the working directory alone. The test changes it only afterwards,
  // for the loaders, which take no path.
  EXPECT_EQ(std::filesystem::current_path(), folder.path());

  std::filesystem::current_path(demo);
  SSetupData loaded{};
  MemoryPasswordStore store;
  ASSERT_TRUE(LoadSetupFile({loaded, store}));
  EXPECT_EQ(FieldText(loaded.checkerUrl), server->BaseUrl() + "/forums/post_test.php");
  EXPECT_EQ(FieldText(loaded.forumUrl), server->BaseUrl() + "/forums/index.php");
  EXPECT_EQ(FieldText(loaded.repliesKey), "how_many");
  EXPECT_EQ(FieldText(loaded.extraVars), "act=ST");
  // The unary plus yields a temporary value, so the macro, which takes its arguments by reference,
  // does not bind to the record's field itself.
  EXPECT_EQ(+loaded.interval, 15);

  PostList posts;
  ASSERT_EQ(LoadPosts(posts), kPostsDone);
  std::filesystem::current_path(folder.path());
  // 1003 and 1004 have no readable count, 1005 is gone: the add command refuses such topics.
  ASSERT_EQ(posts.size(), 3u);
  const SPostInfo& first = posts[0]->info;
  EXPECT_EQ(FieldText(first.name), kTitleCp1251);
  EXPECT_EQ(+first.postId, 1001u);
  EXPECT_EQ(+first.replies, 17);
  // A new post counts as fully read: lastViewed equals replies, 17, and so unviewed is 0.
  EXPECT_EQ(+first.lastViewed, 17);
  EXPECT_EQ(+first.unviewed, 0);
  EXPECT_GE(+first.lastRequest, before);
  EXPECT_LE(+first.lastRequest, NowAsDayCount());
  EXPECT_EQ(+posts[2]->info.postId, 4294967295u);
  for (const auto& post : posts) {
    EXPECT_GE(+post->info.forumId, 3u);
    EXPECT_LE(+post->info.forumId, 19u);
    EXPECT_NE(+post->info.forumId, 8u);
    EXPECT_NE(+post->info.forumId, 12u);
  }
  // The demo's own settings reach the server.
  EXPECT_EQ(client.Get(BuildCheckerRequest(loaded, 1002, CheckerQuestion::kReplies)), "45");
}

}  // namespace
