/*
 * Tests the topic table from its text form to its simulated changes. The parser turns lines of id,
 * count and title into a table looked up by id; the file tests write such lines to a temporary
 * folder and reload them into a table the caller owns; the tick tests alter a parsed table with
 * seeded random numbers. Counts stay strings throughout, so that values such as "17a" can be held
 * as written.
 */
#include "checker/demo/topic_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "support/temp_dir.h"

namespace {

// The comment and the blank line add no entry, which leaves three. The id -2 wraps to 4294967294
// (2^32 - 2), the carriage return before a line end is dropped, and blanks around a title stay.
TEST(ParseTopics, ReadsIdCountAndTitle) {
  const TopicTable table = ParseTopics(
      "# comment\n\n1001\t17\tFirst topic\r\n4294967295\t-1\t  blanks kept  \n-2\t17a\t\n");
  ASSERT_EQ(table.size(), 3u);
  EXPECT_EQ(table.at(1001).countBody, "17");
  EXPECT_EQ(table.at(1001).title, "First topic");
  EXPECT_EQ(table.at(4294967295u).countBody, "-1");
  EXPECT_EQ(table.at(4294967295u).title, "  blanks kept  ");
  EXPECT_EQ(table.at(4294967294u).countBody, "17a");
  EXPECT_EQ(table.at(4294967294u).title, "");
}

TEST(ParseTopics, EscapesPutAnyByteIntoTheCount) {
  const TopicTable table = ParseTopics("1\t17\\n\tA\n2\t\\x00\\xfF\\\\\\t\\r\tB\n");
  EXPECT_EQ(table.at(1).countBody, "17\n");
  // The explicit length 5 is needed because the first byte is zero and would otherwise end the
  // literal. Hex digits are accepted in either case.
  EXPECT_EQ(table.at(2).countBody, std::string("\0\xFF\\\t\r", 5));
}

// Each pair holds the input and the exact message expected for it.
class BadTopicsTest : public testing::TestWithParam<std::pair<const char*, const char*>> {};

TEST_P(BadTopicsTest, NamesTheLine) {
  try {
    ParseTopics(GetParam().first);
    FAIL() << "accepted";
  } catch (const TopicsFileError& error) {
    EXPECT_STREQ(error.what(), GetParam().second);
  }
}

// Comment lines count towards the line number, as the "#" case shows. 4294967296 is one more than
// 32 bits hold, "\x4" lacks its second digit, and in the last case the column ends right after the
// backslash.
INSTANTIATE_TEST_SUITE_P(
    Lines, BadTopicsTest,
    testing::Values(std::pair{"1\t2\tok\n2 17 no tabs\n",
                              "line 2: expected id<TAB>replies<TAB>title"},
                    std::pair{"x\t2\tt\n", "line 1: the id is not a 32-bit number"},
                    std::pair{"4294967296\t2\tt\n", "line 1: the id is not a 32-bit number"},
                    std::pair{"#\n1\t\\q\tt\n", "line 2: broken escape in the replies column"},
                    std::pair{"1\t\\x4\tt\n", "line 1: broken escape in the replies column"},
                    std::pair{"1\t5\\\tt\n", "line 1: broken escape in the replies column"}));

TEST(TopicsFile, ReadsAgainOnlyWhenTheFileChanged) {
  TempDir folder;
  const std::string path = folder.File("topics.txt");
  WriteBytes(path, "1\t17\tA\n");
  TopicsFile file(path);
  TopicTable table;
  file.ReloadIfChanged(table);
  EXPECT_EQ(table.at(1).countBody, "17");

  // This edit is a marker: a needless second read would overwrite it with "17".
  table.at(1).countBody = "changed in memory";
  file.ReloadIfChanged(table);
  EXPECT_EQ(table.at(1).countBody, "changed in memory");

  // Same size, later time.
  WriteBytes(path, "1\t18\tA\n");
  // Both writes may fall within one tick of the file clock, and the size is equal, so the time is
  // moved on by hand to make the change visible.
  std::filesystem::last_write_time(
      path, std::filesystem::last_write_time(path) + std::chrono::seconds(2));
  file.ReloadIfChanged(table);
  EXPECT_EQ(table.at(1).countBody, "18");
}

TEST(TopicsFile, ABrokenFileKeepsTheTableAndIsReadOnceMended) {
  TempDir folder;
  const std::string path = folder.File("topics.txt");
  WriteBytes(path, "1\t17\tA\n");
  TopicsFile file(path);
  TopicTable table;
  file.ReloadIfChanged(table);
  WriteBytes(path, "1 18 A\n");
  EXPECT_THROW(file.ReloadIfChanged(table), TopicsFileError);
  // The failed reload must leave the earlier entries in place.
  EXPECT_EQ(table.at(1).countBody, "17");
  WriteBytes(path, "1\t19\tA\n");
  file.ReloadIfChanged(table);
  EXPECT_EQ(table.at(1).countBody, "19");
}

TEST(TopicsFile, AMissingFileIsAnError) {
  TempDir folder;
  TopicsFile file(folder.File("none.txt"));
  TopicTable table;
  EXPECT_THROW(file.ReloadIfChanged(table), TopicsFileError);
}

TEST(SimulateTick, MovesOnlyNumericCountsAndBringsGoneTopicsBack) {
  TopicTable table = ParseTopics("1\t10\tA\n2\t17a\tB\n3\t-1\tC\n4\t0\tD\n");
  // A fixed seed makes each run take the same steps.
  std::mt19937 random(7);
  bool sawGone = false;
  bool sawChange = false;
  for (int tick = 0; tick < 400; ++tick) {
    // The copy lets every tick be compared with the state just before it.
    const TopicTable before = table;
    SimulateTick(table, random);
    EXPECT_EQ(table.at(2).countBody, "17a");
    EXPECT_EQ(table.at(3).countBody, "-1");
    for (const uint32_t id : {1u, 4u}) {
      const int was = std::stoi(before.at(id).countBody);
      const int now = std::stoi(table.at(id).countBody);
      // Topic 4 starts at 0, so a step down from there would show up as a negative count.
      EXPECT_GE(now, 0);
      EXPECT_LE(now - was, 2);
      EXPECT_GE(now - was, -1);
      sawChange |= now != was;
      // A topic may be gone for one tick only: gone before means present after.
      if (before.at(id).gone) {
        EXPECT_FALSE(table.at(id).gone) << "a gone topic comes back";
      }
      sawGone |= table.at(id).gone;
    }
  }
  // The limits above would also hold if nothing ever moved, so both events must have been seen at
  // least once.
  EXPECT_TRUE(sawChange);
  EXPECT_TRUE(sawGone);
}

TEST(SimulateTick, LeavesATableWithoutNumbersAlone) {
  TopicTable table = ParseTopics("1\tmany\tA\n");
  std::mt19937 random(1);
  EXPECT_EQ(SimulateTick(table, random), "");
  EXPECT_EQ(table.at(1).countBody, "many");
}

}  // namespace
