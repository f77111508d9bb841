// The bridge's topic numbers: each (forum, topic) numbered once and for good, in a file that
// survives odd edits, losses and a second bridge.
#include "checker/bridge/topic_numbers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

namespace {

constexpr char kForum[] = "https://forum.example.org";
constexpr char kOther[] = "https://other.example.org/board";

TEST(NewTopicNumber, ItsOwnIdWhenFreeOtherwiseTheHashThenTheNextFree) {
  // The hashes were worked out apart from this code: FNV-1a 64 of "forum-key\nid", modulo
  // 2147483647, plus one.
  const std::set<uint32_t> held = {17, 1673014991, 1673014992};
  const auto taken = [&held](uint32_t n) { return held.count(n) > 0; };
  const struct {
    std::string key;
    uint32_t id;
    uint32_t number;
  } cases[] = {
      {"/forum.example.org", 18, 18},
      {"/forum.example.org", INT32_MAX, INT32_MAX},
      {"/other.example.org/board", 17, 232314534},
      {"/forum.example.org", 0, 295885840},
      {"/forum.example.org", UINT32_MAX, 1930871901},
      // Its hash and the one after it are taken.
      {"/forum.example.org", 17, 1673014993},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NewTopicNumber(c.key, c.id, taken), c.number) << c.key << " " << c.id;
  }
}

TEST(ForumKey, SchemeUsualPortAndHostCaseNameOneForum) {
  EXPECT_EQ(ForumKey("https://Forum.Example.org:443/Board"),
            ForumKey("http://forum.example.org/Board"));
  EXPECT_NE(ForumKey("https://forum.example.org/Board"),
            ForumKey("https://forum.example.org/board"));
}

class TopicNumbersTest : public testing::Test {
 protected:
  std::unique_ptr<TopicNumbers> Open() {
    return std::make_unique<TopicNumbers>(
        TopicNumbersOptions{.file = file,
                            .tell =
                                [this](const std::string& line) {
                                  std::lock_guard guard(lock);
                                  told.push_back(line);
                                },
                            .retryEvery = std::chrono::milliseconds(0)});
  }
  std::vector<std::string> Told() {
    std::lock_guard guard(lock);
    return told;
  }
  // The told lines that name `text`.
  size_t ToldWith(const std::string& text) {
    const auto all = Told();
    return std::count_if(all.begin(), all.end(), [&](const std::string& line) {
      return line.find(text) != std::string::npos;
    });
  }

  TempDir folder;
  std::string file = folder.File("topic-numbers");
  std::mutex lock;
  std::vector<std::string> told;
};

TEST_F(TopicNumbersTest, NumbersEachTopicOnceAndWritesThemALine) {
  auto numbers = Open();
  EXPECT_EQ(numbers->NumberOf(kForum, 17), 17u);
  EXPECT_EQ(numbers->NumberOf(kOther, 17), 232314534u);
  EXPECT_EQ(numbers->NumberOf(kForum, 17), 17u);
  EXPECT_EQ(numbers->NumberOf("http://FORUM.example.org", 17), 17u);
  EXPECT_EQ(numbers->NumberOf(kOther, 0),
            NewTopicNumber(ForumKey(kOther), 0, [](uint32_t) { return false; }));
  const std::string text = ReadBytes(file);
  EXPECT_NE(
      text.find("\n17 https://forum.example.org 17\n232314534 " + std::string(kOther) + " 17\n"),
      std::string::npos)
      << text;
  EXPECT_EQ(text.front(), '#');
  ASSERT_TRUE(numbers->Find(232314534));
  EXPECT_EQ(numbers->Find(232314534)->forum, kOther);
  EXPECT_EQ(numbers->Find(232314534)->id, 17u);
  EXPECT_FALSE(numbers->Find(18));
  // Another start reads them back.
  auto again = Open();
  EXPECT_EQ(again->NumberOf(kOther, 17), 232314534u);
  EXPECT_EQ(ReadBytes(file), text);
  EXPECT_TRUE(Told().empty()) << Told().front();
}

// A line taken out of the file while the bridge runs keeps its number from every other topic,
// and its own topic keeps it.
TEST_F(TopicNumbersTest, ANumberIsNeverGivenToAnotherTopic) {
  auto numbers = Open();
  EXPECT_EQ(numbers->NumberOf(kForum, 17), 17u);
  WriteBytes(file, "# emptied by hand\n");
  EXPECT_NE(numbers->NumberOf(kOther, 17), 17u);
  EXPECT_EQ(numbers->NumberOf(kForum, 17), 17u);
  ASSERT_TRUE(numbers->Find(17));
  EXPECT_EQ(numbers->Find(17)->forum, kForum);
}

// The file lost with the bridge stopped: the same topics added again in the same order get the
// numbers they had, collisions included.
TEST_F(TopicNumbersTest, ALostFileHealsWhenTheTopicsAreAddedAgain) {
  const std::vector<std::pair<std::string, uint32_t>> topics = {
      {kForum, 17}, {kOther, 17}, {kOther, 5}, {kForum, 5}, {kForum, 0}, {kOther, UINT32_MAX}};
  std::map<std::pair<std::string, uint32_t>, uint32_t> first;
  {
    auto numbers = Open();
    for (const auto& topic : topics) first[topic] = numbers->NumberOf(topic.first, topic.second);
  }
  std::filesystem::remove(file);
  auto numbers = Open();
  for (const auto& topic : topics) {
    EXPECT_EQ(numbers->NumberOf(topic.first, topic.second), first[topic]) << topic.second;
  }
  std::set<uint32_t> distinct;
  for (const auto& [topic, number] : first) distinct.insert(number);
  EXPECT_EQ(distinct.size(), topics.size());
}

// Odd files: what reads is served, each odd line told with its number and why, the numbers
// they hold never given, and a file that cannot be read gives no new number.
TEST_F(TopicNumbersTest, OddFilesAreToldAndWhatReadsIsKept) {
  const struct {
    std::string name;
    std::string text;  // the file's bytes; "FIFO" or "FOLDER" for those
    std::vector<std::string> told;
    uint32_t known;  // a number that stays served, 0 for none
    std::string knownForum;
    uint32_t unused;  // a number no new topic gets
    bool gives;       // a new number is given
  } cases[] = {
      {"empty", "", {}, 0, "", 0, true},
      {"odd lines",
       "5 https://forum.example.org 5\n"
       "17 https://forum.example.org\n"
       "x https://forum.example.org 3\n"
       "0 https://forum.example.org 3\n"
       "2147483648 https://forum.example.org 3\n"
       "3 ftp://forum.example.org 3\n"
       "4 https://forum.example.org -4\n"
       "6 https://ivan@forum.example.org 6\n"
       "\t 7   https://forum.example.org   9  # spaced, with a comment\r\n"
       "8 https://forum.example.org 8 extra\n"
       "9 https://forum.example.org/\xd0\xba\x01 9\n",
       {"line 2: not NUMBER FORUM TOPIC-ID: 17 https://forum.example.org",
        "line 3: not a number from 1 to 2147483647: x https",
        "line 4: not a number from 1 to 2147483647", "line 5: not a number from 1 to 2147483647",
        "line 6: not an http or https forum address", "line 7: not a topic id",
        "line 8: not an http or https forum address", "line 10: not NUMBER FORUM TOPIC-ID",
        "line 11: not an http or https forum address: 9 https://forum.example.org/\\xd0\\xba\\x01 "
        "9"},
       7,
       kForum,
       17,
       true},
      {"repeated numbers",
       "5 https://forum.example.org 5\n5 https://other.example.org/board 5\n",
       {"line 2: number 5 is line 1's already"},
       5,
       kForum,
       0,
       true},
      {"a FIFO", "FIFO", {"cannot read it: not a regular file"}, 0, "", 0, false},
      {"a folder", "FOLDER", {"cannot read it: not a regular file"}, 0, "", 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(file);
    told.clear();
    if (c.text == "FIFO") {
      ASSERT_EQ(mkfifo(file.c_str(), 0644), 0);
    } else if (c.text == "FOLDER") {
      std::filesystem::create_directory(file);
    } else {
      WriteBytes(file, c.text);
    }
    auto numbers = Open();
    const auto all = Told();
    ASSERT_EQ(all.size(), c.told.size());
    for (size_t i = 0; i < all.size(); ++i) {
      EXPECT_EQ(all[i].rfind(file + ", " + c.told[i], 0), 0u) << all[i];
    }
    if (c.known) {
      const auto topic = numbers->Find(c.known);
      ASSERT_TRUE(topic);
      EXPECT_EQ(topic->forum, c.knownForum);
    }
    if (c.unused) {
      EXPECT_NE(numbers->NumberOf(kOther, c.unused), c.unused);
    }
    if (c.gives) {
      EXPECT_EQ(numbers->NumberOf(kForum, 1000), 1000u);
    } else {
      EXPECT_THROW(numbers->NumberOf(kForum, 1000), TopicNumbersError);
    }
    // Told once a reading, not once a request.
    numbers->Find(1000);
    numbers->Find(1000);
    EXPECT_EQ(Told().size(), c.told.size());
  }
  EXPECT_TRUE(std::filesystem::is_directory(file));
}

TEST_F(TopicNumbersTest, AtMostAFewDozenLinesAreTold) {
  std::string text;
  for (int i = 0; i < 100; ++i) text += "odd line\n";
  WriteBytes(file, text);
  auto numbers = Open();
  EXPECT_EQ(Told().size(), 31u);
  EXPECT_EQ(Told().back(), file + ", and 70 more lines (skipped)");
}

// A number that cannot be saved is told, served, and saved once the file can be written.
TEST_F(TopicNumbersTest, AFailedSaveIsToldAndTriedAgain) {
  std::filesystem::create_symlink(folder.File("later/topic-numbers"), file);
  auto numbers = Open();
  EXPECT_EQ(numbers->NumberOf(kForum, 17), 17u);
  EXPECT_EQ(ToldWith("cannot save it"), 1u);
  ASSERT_TRUE(numbers->Find(17));
  EXPECT_NE(numbers->NumberOf(kOther, 17), 17u);
  std::filesystem::create_directory(folder.File("later"));
  numbers->Find(17);
  const std::string text = ReadBytes(file);
  EXPECT_NE(text.find("17 https://forum.example.org 17\n"), std::string::npos) << text;
  EXPECT_NE(text.find("232314534 " + std::string(kOther) + " 17\n"), std::string::npos) << text;
}

// Two bridges over one folder, each with threads of its own: every topic has one number, and no
// number two topics.
TEST_F(TopicNumbersTest, TwoBridgesNeverGiveOneNumberTwice) {
  auto first = Open();
  auto second = Open();
  std::mutex answers;
  std::map<std::pair<std::string, uint32_t>, std::set<uint32_t>> numberOf;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      TopicNumbers& numbers = t % 2 ? *first : *second;
      for (uint32_t id = 1; id <= 40; ++id) {
        const std::string forum = (id + t) % 3 ? kForum : kOther;
        const uint32_t number = numbers.NumberOf(forum, id);
        std::lock_guard guard(answers);
        numberOf[{forum, id}].insert(number);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  std::set<uint32_t> all;
  for (const auto& [topic, numbers] : numberOf) {
    EXPECT_EQ(numbers.size(), 1u) << topic.first << " " << topic.second;
    all.insert(numbers.begin(), numbers.end());
  }
  EXPECT_EQ(all.size(), numberOf.size());
  const TopicNumbersText read = ReadTopicNumbers(ReadBytes(file));
  EXPECT_TRUE(read.problems.empty());
  EXPECT_EQ(read.topics.size(), numberOf.size());
}

}  // namespace
