// One bridge for many forums: bridge.conf read line by line, each forum under its own path with
// its own topics, and a changed file taken up while the bridge runs.
#include "checker/bridge/bridge_forums.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "checker/bridge/bridge_config.h"
#include "checker/fake_engine.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;

TEST(ReadBridgeConfig, ReadsEachForumAndSkipsWhatDoesNotRead) {
  const std::string text =
      "# forums of the bridge\n"
      "\n"
      "https://meta.discourse.org discourse\n"
      "  https://Forum.Example.org/community/   # no engine: found at start\n"
      "https://forum.example.org/other auto\r\n"
      "https://example.net/board schema topic-url=https://example.net/board/t/{id}/\n"
      "forum.example.org phpbb\n"
      "https://a.example.org vbulletin\n"
      "https://b.example.org phpbb colour=blue\n"
      "http://META.discourse.org:80/ flarum\n"
      "https://c.example.org schema\n";
  const BridgeConfig config = ReadBridgeConfig(text);
  const struct {
    int line;
    std::string forum;
    std::string engine;
    std::string path;
    std::string topicUrl;
  } forums[] = {
      {3, "https://meta.discourse.org", "discourse", "/meta.discourse.org", ""},
      {4, "https://Forum.Example.org/community", "", "/forum.example.org/community", ""},
      {5, "https://forum.example.org/other", "", "/forum.example.org/other", ""},
      {6, "https://example.net/board", "schema", "/example.net/board",
       "https://example.net/board/t/{id}/"},
  };
  ASSERT_EQ(config.forums.size(), std::size(forums));
  for (size_t i = 0; i < config.forums.size(); ++i) {
    const ForumLine& got = config.forums[i];
    EXPECT_EQ(got.line, forums[i].line);
    EXPECT_EQ(got.site.forum, forums[i].forum);
    EXPECT_EQ(got.engine ? std::string(got.engine->name) : "", forums[i].engine) << got.line;
    EXPECT_EQ(got.path, forums[i].path);
    EXPECT_EQ(got.site.topicUrl, forums[i].topicUrl);
  }
  const std::vector<std::string> problems = {
      "line 7: not an http or https forum address: forum.example.org",
      "line 8: unknown engine \"vbulletin\"; the engines: " + EngineNames(),
      "line 9: not a setting: colour=blue",
      "line 10: the same forum as line 3",
      "line 11: the schema engine needs topic-url= with {id} in it",
  };
  EXPECT_EQ(config.problems, problems);
}

TEST(ForumPath, OneForEveryForumOfAHost) {
  const struct {
    std::string forum;
    std::string path;
  } cases[] = {
      {"https://Forum.Example.org", "/forum.example.org"},
      {"https://forum.example.org:443/community", "/forum.example.org/community"},
      {"http://forum.example.org:80", "/forum.example.org"},
      {"https://forum.example.org:8443", "/forum.example.org:8443"},
      {"http://127.0.0.1:4567/Forum", "/127.0.0.1:4567/Forum"},
      {"http://[::1]:4567", "/::1:4567"},
  };
  for (const auto& c : cases) EXPECT_EQ(ForumPath(c.forum), c.path) << c.forum;
  EXPECT_EQ(DecodedPath("/x.org/f%C3%B6rum%2"), "/x.org/f\xC3\xB6rum%2");
}

TEST(WithEngine, NamesTheEngineInTheForumsLineOnly) {
  const ForumEngine& discourse = *EngineByName("discourse");
  const std::string text =
      "# mine\n"
      "https://a.example.org  # first\n"
      "https://b.example.org auto topic-url=x{id}\n"
      "https://c.example.org";
  EXPECT_EQ(WithEngine(text, "/a.example.org", discourse),
            "# mine\n"
            "https://a.example.org discourse  # first\n"
            "https://b.example.org auto topic-url=x{id}\n"
            "https://c.example.org");
  EXPECT_EQ(WithEngine(text, "/b.example.org", discourse),
            "# mine\n"
            "https://a.example.org  # first\n"
            "https://b.example.org discourse topic-url=x{id}\n"
            "https://c.example.org");
  EXPECT_EQ(WithEngine(text, "/d.example.org", discourse), text);
  EXPECT_EQ(WithForum("", {"https://d.example.org"}, &discourse),
            "https://d.example.org discourse\n");
  EXPECT_EQ(WithForum("# x", {"https://d.example.org"}, nullptr), "# x\nhttps://d.example.org\n");
}

// A bridge over bridge.conf in a temporary folder, looking at the file every 20 ms.
class BridgeForumsTest : public testing::Test {
 protected:
  BridgeForumsTest() {
    discourse.Set("/t/1.json", Status(200, R"({"title":"Discourse topic","posts_count":3})"));
    flarum.Set("/api/discussions/1",
               Status(200, R"({"data":{"attributes":{"title":"Flarum topic","commentCount":5}}})"));
  }

  // Replaced whole, as editors and the bridge itself write it.
  void WriteConfig(const std::string& text) {
    WriteBytes(folder.File("new.conf"), text);
    std::filesystem::rename(folder.File("new.conf"), config);
  }

  void StartBridge() {
    forums = std::make_unique<BridgeForums>(
        BridgeForumsOptions{.configFile = config,
                            .cacheSeconds = 3600,
                            .requestsPerSecond = 1000,
                            .timeoutSeconds = 2,
                            .tell = [this](const std::string& line) { Tell(line); },
                            .lookEvery = 20ms});
    server = std::make_unique<BridgeServer>(
        ServedChecker{}, [this](const std::string& path) { return forums->Find(path); });
    server->Start();
    client = std::make_unique<httplib::Client>(server->BaseUrl());
  }

  // "200:body", or the status alone.
  std::string Title(const FakeEngine& forum, int id = 1) {
    const auto result = client->Get(
        ForumPath(forum.Forum()) + "/forums/post_test.php?post_id=" + std::to_string(id) + "&name");
    if (!result) return "no connection";
    return result->status == 200 ? "200:" + result->body : std::to_string(result->status);
  }

  // What Title gives once it is `expected`, or after 5 s.
  std::string TitleBecomes(const FakeEngine& forum, const std::string& expected) {
    std::string title;
    for (int i = 0; i < 250 && (title = Title(forum)) != expected; ++i) {
      std::this_thread::sleep_for(20ms);
    }
    return title;
  }

  std::vector<std::string> Told() {
    std::lock_guard guard(lock);
    return told;
  }

  // Whether `line` is told within 5 s.
  bool ToldSoon(const std::string& line) {
    for (int i = 0; i < 250; ++i) {
      const auto now = Told();
      if (std::find(now.begin(), now.end(), line) != now.end()) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }

  void Tell(const std::string& line) {
    std::function<void()> also;
    {
      std::lock_guard guard(lock);
      told.push_back(line);
      also = onTell;
    }
    if (also) also();
  }

  FakeEngine discourse, flarum;
  TempDir folder;
  std::string config = folder.File("bridge.conf");
  std::mutex lock;
  std::vector<std::string> told;
  std::function<void()> onTell;  // run on the thread that tells, after each line
  std::unique_ptr<BridgeForums> forums;
  std::unique_ptr<BridgeServer> server;
  std::unique_ptr<httplib::Client> client;
};

TEST_F(BridgeForumsTest, EachPathAnswersForItsOwnForum) {
  WriteConfig(discourse.Forum() + " discourse\n" + flarum.Forum() + " flarum\n");
  StartBridge();
  EXPECT_EQ(Title(discourse), "200:Discourse topic");
  EXPECT_EQ(Title(flarum), "200:Flarum topic");
  const auto count =
      client->Get(ForumPath(flarum.Forum()) + "/forums/post_test.php?post_id=1&how_many");
  ASSERT_TRUE(count);
  EXPECT_EQ(count->body, "4");
  const auto click = client->Get(ForumPath(discourse.Forum()) + "/forums/index.php?t=1&st=2");
  ASSERT_TRUE(click);
  EXPECT_EQ(click->get_header_value("Location"), discourse.Forum() + "/t/1/3");
  // Nothing is served at the root, nor under a path no forum has.
  for (const std::string path : {"", "/127.0.0.1", "/elsewhere.example.org"}) {
    const auto result = client->Get(path + "/forums/post_test.php?post_id=1&name");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 404) << path;
  }
}

// Two forums of one host under different paths are two forums.
TEST_F(BridgeForumsTest, ForumsOfOneHostDoNotClash) {
  discourse.Set("/a/t/1.json", Status(200, R"({"title":"In a","posts_count":1})"));
  discourse.Set("/a/forums/t/1.json", Status(200, R"({"title":"In a/forums","posts_count":1})"));
  WriteConfig(discourse.Forum() + "/a discourse\n" + discourse.Forum() + "/a/forums discourse\n");
  StartBridge();
  const std::string base = ForumPath(discourse.Forum());
  for (const auto& [path, title] :
       {std::pair{base + "/a", "In a"}, std::pair{base + "/a/forums", "In a/forums"}}) {
    const auto result = client->Get(path + "/forums/post_test.php?post_id=1&name");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->body, title) << path;
  }
}

TEST_F(BridgeForumsTest, AChangedFileIsTakenUpWithoutARestart) {
  WriteConfig(discourse.Forum() + " discourse\n");
  StartBridge();
  EXPECT_EQ(Title(discourse), "200:Discourse topic");
  EXPECT_EQ(Title(flarum), "404");

  WriteConfig("# now two\n" + discourse.Forum() + " discourse\n" + flarum.Forum() + " flarum\n");
  EXPECT_EQ(TitleBecomes(flarum, "200:Flarum topic"), "200:Flarum topic");
  // The forum left as it was kept what it knew: its engine was not asked again.
  EXPECT_EQ(Title(discourse), "200:Discourse topic");
  EXPECT_EQ(discourse.Hits("/t/1.json"), 1);

  WriteConfig(flarum.Forum() + " flarum\n");
  EXPECT_EQ(TitleBecomes(discourse, "404"), "404");
  EXPECT_EQ(Title(flarum), "200:Flarum topic");
  EXPECT_EQ(flarum.Hits("/api/discussions/1"), 1);

  // A forum whose engine changes is a new forum.
  flarum.Set("/t/1.json", Status(200, R"({"title":"Now Discourse","posts_count":1})"));
  WriteConfig(flarum.Forum() + " discourse\n");
  EXPECT_EQ(TitleBecomes(flarum, "200:Now Discourse"), "200:Now Discourse");
}

TEST_F(BridgeForumsTest, AnOddLineIsToldAndTheRestServed) {
  WriteConfig("https://a.example.org nosuchengine\n" + discourse.Forum() + " discourse\n");
  StartBridge();
  EXPECT_EQ(Title(discourse), "200:Discourse topic");
  ASSERT_FALSE(Told().empty());
  EXPECT_EQ(Told()[0].rfind(config + ", line 1: unknown engine \"nosuchengine\"", 0), 0u)
      << Told()[0];
}

// A forum listed without its engine is served once its engine is found, and the engine is
// written into its line, so that the next start need not ask.
TEST_F(BridgeForumsTest, AForumsEngineIsFoundAndWrittenDown) {
  FakeReply front = Status(200, Fixture("discourse-front.html"));
  front.contentType = "text/html";
  discourse.Set("/", front);
  WriteConfig("# mine\n" + discourse.Forum() + "   # the one\n");
  StartBridge();
  EXPECT_EQ(TitleBecomes(discourse, "200:Discourse topic"), "200:Discourse topic");
  std::string text;
  for (int i = 0; i < 250 && (text = ReadBytes(config)).find("discourse ") == std::string::npos;
       ++i) {
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_EQ(text, "# mine\n" + discourse.Forum() + " discourse   # the one\n");
  const auto told = Told();
  EXPECT_NE(std::find(told.begin(), told.end(), "found discourse at " + discourse.Forum()),
            told.end());
  // The file the bridge wrote is taken up as it is: the forum keeps what it knows.
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(Title(discourse), "200:Discourse topic");
  EXPECT_EQ(discourse.Hits("/t/1.json"), 1);
}

TEST_F(BridgeForumsTest, AForumNoEngineRecognisesIsAnOutageThatSaysSo) {
  flarum.Set("/", Status(200, "<html><body>My own board</body></html>"));
  WriteConfig(flarum.Forum() + "\n");
  StartBridge();
  EXPECT_EQ(TitleBecomes(flarum, "502"), "502");
  const auto result =
      client->Get(ForumPath(flarum.Forum()) + "/forums/post_test.php?post_id=1&how_many");
  ASSERT_TRUE(result);
  EXPECT_NE(result->body.find("no engine recognised"), std::string::npos) << result->body;
}

TEST_F(BridgeForumsTest, AFileThatCannotBeReadIsTold) {
  std::filesystem::create_directory(config);
  EXPECT_THROW(
      {
        try {
          StartBridge();
        } catch (const BridgeConfigError& error) {
          EXPECT_NE(std::string(error.what()).find("cannot read " + config), std::string::npos);
          throw;
        }
      },
      BridgeConfigError);
}

// Garbage past the size a list of forums can have is not read: the forums stay as they were.
TEST_F(BridgeForumsTest, AFileOverTheCapIsRefusedAndTheForumsStay) {
  WriteConfig(discourse.Forum() + " discourse\n");
  StartBridge();
  EXPECT_EQ(Title(discourse), "200:Discourse topic");
  const std::string next = folder.File("new.conf");
  WriteBytes(next, "# grown\n" + flarum.Forum() + " flarum\n");
  std::filesystem::resize_file(next, 64 << 20);  // sparse: the zeros take no disk
  std::filesystem::rename(next, config);
  EXPECT_TRUE(ToldSoon(config + " is over 1 MiB; the forums are served as they were"));
  EXPECT_EQ(Title(flarum), "404");
  EXPECT_EQ(Title(discourse), "200:Discourse topic");
  EXPECT_EQ(discourse.Hits("/t/1.json"), 1);
}

// Some editors save by deleting the file and writing it again: the forums and what they know
// outlive the moment without a file.
TEST_F(BridgeForumsTest, AFileDeletedAndWrittenAgainKeepsTheForumsAndWhatTheyKnow) {
  WriteConfig(discourse.Forum() + " discourse\n");
  StartBridge();
  EXPECT_EQ(Title(discourse), "200:Discourse topic");
  std::filesystem::remove(config);
  const std::string gone = config + " is gone; the forums are served as they were until it is back";
  EXPECT_TRUE(ToldSoon(gone));
  std::this_thread::sleep_for(200ms);  // ten more looks at no file
  EXPECT_EQ(Title(discourse), "200:Discourse topic");

  WriteConfig(discourse.Forum() + " discourse\n" + flarum.Forum() + " flarum\n");
  EXPECT_EQ(TitleBecomes(flarum, "200:Flarum topic"), "200:Flarum topic");
  EXPECT_EQ(Title(discourse), "200:Discourse topic");
  EXPECT_EQ(discourse.Hits("/t/1.json"), 1);
  const auto told = Told();
  EXPECT_EQ(std::count(told.begin(), told.end(), gone), 1);
}

// A file full of odd lines is told a few lines at a time, and a problem already told is not
// told again when the file is read again.
TEST_F(BridgeForumsTest, EachProblemIsToldOnceAndAFewAtATime) {
  std::string odd;
  for (int i = 1; i <= 25; ++i) odd += "odd" + std::to_string(i) + "\n";
  WriteConfig(odd + discourse.Forum() + " discourse\n");
  StartBridge();
  EXPECT_EQ(Title(discourse), "200:Discourse topic");
  const auto problem = [this](int line) {
    return config + ", line " + std::to_string(line) + ": not an http or https forum address: odd" +
           std::to_string(line) + " (skipped)";
  };
  auto told = Told();
  ASSERT_EQ(told.size(), 21u);
  for (int line = 1; line <= 20; ++line) EXPECT_EQ(told[line - 1], problem(line));
  EXPECT_EQ(told[20], config + ", and 5 more lines skipped");

  WriteConfig(odd + discourse.Forum() + " discourse\n" + flarum.Forum() + " flarum\nodd28\n");
  EXPECT_EQ(TitleBecomes(flarum, "200:Flarum topic"), "200:Flarum topic");
  told = Told();
  ASSERT_EQ(told.size(), 22u);
  EXPECT_EQ(told[21], problem(28));
}

// Telling is writing to a terminal or a pipe, which may be slow or stuck: answers do not wait
// for it, nor for the reading of the file.
TEST_F(BridgeForumsTest, AnswersGoOnWhileAReadingIsTold) {
  WriteConfig(discourse.Forum() + " discourse\n");
  StartBridge();
  // The first line told asks for the forum from another thread, as a request would.
  auto answered = std::make_shared<std::promise<bool>>();
  std::future<bool> result = answered->get_future();
  std::vector<std::thread> askers;
  {
    std::lock_guard guard(lock);
    onTell = [this, answered, &askers, once = std::make_shared<std::once_flag>()] {
      std::packaged_task<bool()> find(
          [this] { return forums->Find(ForumPath(discourse.Forum())).has_value(); });
      std::future<bool> found = find.get_future();
      {
        std::lock_guard guard(lock);
        askers.emplace_back(std::move(find));
      }
      const bool soon = found.wait_for(5s) == std::future_status::ready && found.get();
      std::call_once(*once, [&] { answered->set_value(soon); });
    };
  }
  WriteConfig("odd\n" + discourse.Forum() + " discourse\n");
  ASSERT_EQ(result.wait_for(20s), std::future_status::ready);
  EXPECT_TRUE(result.get());
  std::vector<std::thread> asked;
  {
    std::lock_guard guard(lock);
    onTell = nullptr;
    asked = std::move(askers);
  }
  for (auto& asker : asked) asker.join();
}

}  // namespace
