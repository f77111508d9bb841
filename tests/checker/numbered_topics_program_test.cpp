// temoscope-checker over bridge.conf, asked at its root paths the way one program window asks:
// a topic's address pasted for its number, then its title, count and page by that number.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "checker/bridge/bridge_config.h"
#include "checker/bridge/topic_numbers.h"
#include "checker/checker_program.h"
#include "checker/fake_engine.h"
#include "records/setup_file.h"
#include "support/memory_password_store.h"
#include "support/temp_dir.h"
#include "text/fixed_text.h"

namespace {

// Every byte outside the unreserved ones as %XX, as the program sends an address.
std::string Encoded(std::string_view text) {
  std::string encoded;
  for (const unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      encoded += static_cast<char>(c);
    } else {
      constexpr char kHex[] = "0123456789ABCDEF";
      encoded += {'%', kHex[c >> 4], kHex[c & 15]};
    }
  }
  return encoded;
}

FakeReply Html(const std::string& fixture) {
  FakeReply reply = Status(200, Fixture(fixture));
  reply.contentType = "text/html; charset=utf-8";
  return reply;
}

class NumberedTopicsProgramTest : public CheckerProgramTest {
 protected:
  // A bridge over `config`, and a client of its root paths once it listens.
  struct Bridge {
    std::unique_ptr<ChildProcess> program;
    std::unique_ptr<httplib::Client> client;
  };
  Bridge Start() {
    Bridge bridge{std::make_unique<ChildProcess>(
                      std::vector<std::string>{TEMOSCOPE_CHECKER, "--config", config},
                      folder.File("stderr.txt")),
                  nullptr};
    while (const auto line = bridge.program->ReadLine(20)) {
      if (line->rfind("listening on ", 0) == 0) {
        bridge.client = std::make_unique<httplib::Client>(line->substr(13));
        bridge.client->set_read_timeout(30);
        break;
      }
    }
    EXPECT_TRUE(bridge.client) << Errors();
    return bridge;
  }
  static httplib::Result Resolve(httplib::Client& client, const std::string& address) {
    return client.Get("/forums/post_test.php?address=" + Encoded(address));
  }
  // The number an address resolves to; empty, with the failure added, when it does not.
  static std::string NumberOf(httplib::Client& client, const std::string& address) {
    const auto result = Resolve(client, address);
    if (!result) return "no connection";
    EXPECT_EQ(result->status, 200) << address << ": " << result->body;
    EXPECT_EQ(result->get_header_value("X-Temoscope-Address"), "topic") << address;
    return result->body;
  }
  static std::string Asked(httplib::Client& client, const std::string& query) {
    const auto result = client.Get("/forums/post_test.php?" + query);
    if (!result) return "no connection";
    return std::to_string(result->status) + ":" + result->body;
  }

  std::string config = folder.File("config/bridge.conf");
  std::string numbers = folder.File("config/topic-numbers");
};

TEST_F(NumberedTopicsProgramTest, OneWindowWatchesTopicsOfEveryForumByNumber) {
  FakeEngine discourse, flarum;
  discourse.Set("/t/7.json", Status(200, R"({"title":"Seven","posts_count":8})"));
  flarum.Set("/", Html("flarum-front.html"));
  flarum.Set("/api/discussions/7",
             Status(200, R"({"data":{"attributes":{"title":"Flarum seven","commentCount":3}}})"));
  std::filesystem::create_directory(folder.File("config"));
  WriteBytes(config, discourse.Forum() + " discourse\n");
  Bridge bridge = Start();
  ASSERT_TRUE(bridge.client);
  httplib::Client& client = *bridge.client;

  // The forum listed already: the topic's own id. A post's number, a fragment, a slug in
  // Cyrillic, encoded or not, name the same topic.
  for (const std::string& address :
       {discourse.Forum() + "/t/seven/7", discourse.Forum() + "/t/seven/7/3#post-12",
        discourse.Forum() + "/t/%D0%BA%D0%B0%D0%BA/7", discourse.Forum() + "/t/как-подключить/7"}) {
    EXPECT_EQ(NumberOf(client, address), "7") << address;
  }
  // A new forum: its engine found, it is added to bridge.conf, and its topic 7 numbered apart.
  const std::string other = NumberOf(client, flarum.Forum() + "/d/7-как-подключить/2");
  ASSERT_NE(other, "7");
  ASSERT_FALSE(other.empty());
  EXPECT_EQ(NumberOf(client, flarum.Forum() + "/d/7"), other);
  EXPECT_EQ(ReadBytes(config), discourse.Forum() + " discourse\n" + flarum.Forum() + " flarum\n");
  const TopicNumbersText file = ReadTopicNumbers(ReadBytes(numbers));
  EXPECT_TRUE(file.problems.empty());
  ASSERT_EQ(file.topics.size(), 2u);
  EXPECT_EQ(file.topics[1].forum, flarum.Forum());
  EXPECT_EQ(std::to_string(file.topics[1].number), other);

  EXPECT_EQ(Asked(client, "post_id=7&name"), "200:Seven");
  EXPECT_EQ(Asked(client, "post_id=7&how_many"), "200:7");
  EXPECT_EQ(Asked(client, "post_id=" + other + "&name"), "200:Flarum seven");
  EXPECT_EQ(Asked(client, "post_id=" + other + "&how_many"), "200:2");
  const auto clickSeven = client.Get("/forums/index.php?t=7&st=2");
  ASSERT_TRUE(clickSeven);
  EXPECT_EQ(clickSeven->status, 302);
  EXPECT_EQ(clickSeven->get_header_value("Location"), discourse.Forum() + "/t/7/3");
  const auto clickOther = client.Get("/forums/index.php?t=" + other + "&st=2");
  ASSERT_TRUE(clickOther);
  EXPECT_EQ(clickOther->status, 302);
  EXPECT_EQ(clickOther->get_header_value("Location"), flarum.Forum() + "/d/7/3");

  // A number the bridge never gave is an outage, not a gone topic.
  for (const std::string query : {"post_id=8&how_many", "post_id=8&name"}) {
    const auto result = client.Get("/forums/post_test.php?" + query);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 502) << query;
    EXPECT_NE(result->body.find("no topic has number 8"), std::string::npos) << result->body;
  }
  const auto click = client.Get("/forums/index.php?t=8");
  ASSERT_TRUE(click);
  EXPECT_EQ(click->status, 502);
  // The per-forum paths answer as they did.
  const auto perForum =
      client.Get(ForumPath(flarum.Forum()) + "/forums/post_test.php?post_id=7&name");
  ASSERT_TRUE(perForum);
  EXPECT_EQ(perForum->body, "Flarum seven");

  // A forum taken out of bridge.conf: its numbers are an outage that says why.
  WriteBytes(config + ".new", flarum.Forum() + " flarum\n");
  std::filesystem::rename(config + ".new", config);
  std::string answer;
  for (int i = 0; i < 100 && (answer = Asked(client, "post_id=7&how_many")).rfind("502", 0) != 0;
       ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(answer.rfind("502:", 0), 0u) << answer;
  EXPECT_NE(answer.find("is not in " + config), std::string::npos) << answer;
  EXPECT_EQ(Asked(client, "post_id=" + other + "&how_many"), "200:2");
}

// A first start: the folder of bridge.conf does not exist yet, as in a new user's home.
TEST_F(NumberedTopicsProgramTest, AFirstAddressMakesTheFolderOfItsFiles) {
  FakeEngine discourse;
  discourse.Set("/", Html("discourse-front.html"));
  discourse.Set("/t/7.json", Status(200, R"({"title":"Seven","posts_count":8})"));
  Bridge bridge = Start();
  ASSERT_TRUE(bridge.client);
  EXPECT_EQ(NumberOf(*bridge.client, discourse.Forum() + "/t/seven/7"), "7");
  EXPECT_EQ(ReadBytes(config), discourse.Forum() + " discourse\n");
  EXPECT_EQ(ReadTopicNumbers(ReadBytes(numbers)).topics.size(), 1u);
}

TEST_F(NumberedTopicsProgramTest, AddressesItCannotNumberAreRefusedWithTheirCode) {
  FakeEngine discourse, plain;
  plain.Set("/", Status(200, "<html><body>My own board</body></html>"));
  std::filesystem::create_directory(folder.File("config"));
  WriteBytes(config, discourse.Forum() + " discourse\n");
  Bridge bridge = Start();
  ASSERT_TRUE(bridge.client);
  const struct {
    std::string address;
    int status;
    std::string code;
  } cases[] = {
      {"ftp://forum.example.org/t/a/5", 422, "not-http"},
      {"forum.example.org/t/a/5", 422, "not-http"},
      {"https://ivan:secret@forum.example.org/t/a/5", 422, "anonymous"},
      {"https://ivan@forum.example.org/t/a/5", 422, "anonymous"},
      {discourse.Forum() + "/about", 422, "not-a-topic"},
      {discourse.Forum() + "/d/5-a-flarum-address", 422, "not-a-topic"},
      {plain.Forum() + "/t/a/5", 422, "unknown-engine"},
      {"http://127.0.0.1:9/t/a/5", 502, "unreachable"},
  };
  for (const auto& c : cases) {
    const auto result = Resolve(*bridge.client, c.address);
    ASSERT_TRUE(result) << c.address;
    EXPECT_EQ(result->status, c.status) << c.address << ": " << result->body;
    EXPECT_EQ(result->get_header_value("X-Temoscope-Refusal"), c.code) << c.address;
    EXPECT_FALSE(result->body.empty());
    EXPECT_EQ(result->body.find('\n'), std::string::npos) << result->body;
    EXPECT_FALSE(result->has_header("X-Temoscope-Address"));
  }
  EXPECT_EQ(ReadBytes(config), discourse.Forum() + " discourse\n");
  EXPECT_FALSE(Exists(numbers));
}

std::string TopicName(const std::string& forum, uint32_t id) {
  return ForumKey(forum) + " " + std::to_string(id);
}

// The package's first start: a program folder set up for the root paths, no forum named.
TEST_F(NumberedTopicsProgramTest, WriteSetupAlonePointsAtTheRootPaths) {
  ChildProcess setup({TEMOSCOPE_CHECKER, "--write-setup", folder.File("app"), "--port", "8631"},
                     folder.File("stderr.txt"));
  const auto status = setup.Wait(20);
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << Errors();
  std::filesystem::current_path(folder.File("app"));
  SSetupData written{};
  MemoryPasswordStore store;
  ASSERT_TRUE(LoadSetupFile({written, store}));
  std::filesystem::current_path(folder.path());
  EXPECT_EQ(FieldText(written.checkerUrl), "http://127.0.0.1:8631/forums/post_test.php");
  EXPECT_EQ(FieldText(written.forumUrl), "http://127.0.0.1:8631/forums/index.php");
}

// Every answer a client got and each number's topic, over all the bridges' runs.
class Answers {
 public:
  void Keep(const std::string& topic, const std::string& number) {
    std::lock_guard guard(lock_);
    numbersOf_[topic].insert(number);
    topicsOf_[number].insert(topic);
  }
  // Each topic one number, each number one topic, and the file saying the same.
  void Check(const std::string& file) {
    std::lock_guard guard(lock_);
    for (const auto& [topic, numbers] : numbersOf_) EXPECT_EQ(numbers.size(), 1u) << topic;
    for (const auto& [number, topics] : topicsOf_) EXPECT_EQ(topics.size(), 1u) << number;
    const TopicNumbersText read = ReadTopicNumbers(ReadBytes(file));
    EXPECT_TRUE(read.problems.empty()) << read.problems.front();
    std::set<uint32_t> numbers;
    for (const NumberedTopicLine& line : read.topics) {
      EXPECT_TRUE(numbers.insert(line.number).second) << line.number;
      const auto answered = topicsOf_.find(std::to_string(line.number));
      if (answered == topicsOf_.end()) continue;  // saved, and killed before it answered
      EXPECT_EQ(*answered->second.begin(), TopicName(line.forum, line.id)) << line.number;
    }
    for (const auto& [number, topics] : topicsOf_) {
      EXPECT_TRUE(numbers.count(std::stoul(number))) << number << " answered, not saved";
    }
  }
  size_t Count() {
    std::lock_guard guard(lock_);
    return numbersOf_.size();
  }

 private:
  std::mutex lock_;
  std::map<std::string, std::set<std::string>> numbersOf_;
  std::map<std::string, std::set<std::string>> topicsOf_;
};

class NumberedTopicsStressTest : public NumberedTopicsProgramTest {
 protected:
  NumberedTopicsStressTest() {
    std::filesystem::create_directory(folder.File("config"));
    WriteBytes(config, first.Forum() + " discourse\n" + second.Forum() + " discourse\n");
  }
  // Asks for the numbers of `count` of the 120 topics (60 ids on each forum), from `start` on,
  // keeping each answer.
  void ResolveTopics(httplib::Client& client, uint32_t start, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t topic = (start + i) % 120;
      const uint32_t id = topic % 60 + 1;
      const FakeEngine& forum = topic < 60 ? first : second;
      const auto result = Resolve(client, forum.Forum() + "/t/x/" + std::to_string(id));
      if (!result) return;  // killed
      ASSERT_EQ(result->status, 200) << result->body;
      answers.Keep(TopicName(forum.Forum(), id), result->body);
    }
  }

  FakeEngine first, second;
  Answers answers;
};

// A bridge killed at any moment leaves a file that reads, and no number ever names two topics.
TEST_F(NumberedTopicsStressTest, SurvivesKillsWhileNumbering) {
  std::mt19937 random(12345);
  for (int round = 0; round < 12; ++round) {
    Bridge bridge = Start();
    ASSERT_TRUE(bridge.client);
    std::thread asking(
        [&] { ResolveTopics(*bridge.client, static_cast<uint32_t>(random() % 120), 60); });
    std::this_thread::sleep_for(std::chrono::milliseconds(random() % 300));
    bridge.program->Stop(SIGKILL);
    asking.join();
  }
  Bridge last = Start();
  ASSERT_TRUE(last.client);
  ResolveTopics(*last.client, 0, 120);
  EXPECT_EQ(answers.Count(), 120u);
  answers.Check(numbers);
  std::vector<std::string> leftovers;
  for (const auto& entry : std::filesystem::directory_iterator(folder.File("config"))) {
    if (entry.path().filename().string().find(".tmp-") != std::string::npos) {
      leftovers.push_back(entry.path().filename());
    }
  }
  EXPECT_TRUE(leftovers.empty()) << leftovers.front();
}

TEST_F(NumberedTopicsStressTest, TwoBridgesOverOneFolderAgree) {
  Bridge one = Start();
  Bridge two = Start();
  ASSERT_TRUE(one.client && two.client);
  std::thread a([&] { ResolveTopics(*one.client, 0, 120); });
  std::thread b([&] { ResolveTopics(*two.client, 50, 120); });
  a.join();
  b.join();
  EXPECT_EQ(answers.Count(), 120u);
  answers.Check(numbers);
}

}  // namespace
