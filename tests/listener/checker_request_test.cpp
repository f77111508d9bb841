/*
 * Checks the pure functions around a checker request: those that build the request and topic
 * addresses, those that choose the start offset of a forum page, and those that read a title or
 * count from an answer body. No server runs; each test fills the records through small helpers and
 * compares whole results. The address tests start from one default setup and change only the
 * fields they are about. The rest are tables of cases, where a row often stands for one rule at
 * its boundary.
 */
#include "listener/checker_request.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <locale>
#include <string>

#include "records/setup_file.h"
#include "text/fixed_text.h"

namespace {

// The two addresses are stored after ApplySetupDefaults, so the defaults cannot overwrite them.
// Tests get their own copy and may change it freely.
SSetupData Defaults() {
  SSetupData setup;
  ApplySetupDefaults(setup);
  StoreField(setup.checkerUrl, "http://forum.test/forums/post_test.php");
  StoreField(setup.forumUrl, "http://forum.test/forums/index.php");
  return setup;
}

// The braces zero the fields not set here, so a result cannot depend on leftover memory.
SPostInfo Post(uint32_t postId, uint32_t forumId, const char* session) {
  SPostInfo post{};
  post.postId = postId;
  post.forumId = forumId;
  StoreField(post.session, session);
  return post;
}

SPostInfo Counts(int32_t replies, int32_t lastViewed) {
  SPostInfo post{};
  post.replies = replies;
  post.lastViewed = lastViewed;
  return post;
}

TEST(BuildCheckerRequest, AsksForTitleAndCountWithTheDefaults) {
  const SSetupData setup = Defaults();
  EXPECT_EQ(BuildCheckerRequest(setup, 123, CheckerQuestion::kTitle),
            "http://forum.test/forums/post_test.php?post_id=123&name");
  EXPECT_EQ(BuildCheckerRequest(setup, 123, CheckerQuestion::kReplies),
            "http://forum.test/forums/post_test.php?post_id=123&how_many");
}

TEST(BuildCheckerRequest, WritesTheIdAsASignedNumber) {
  const SSetupData setup = Defaults();
  // The id is unsigned in the record but signed in the request: 4294967295 has the same 32 bits as
  // -1, and 2147483648 the same as -2147483648. Up to 2147483647 both readings agree. The topic
  // address differs: there the UnsignedIds case expects 4294967295 unchanged.
  EXPECT_EQ(BuildCheckerRequest(setup, 4294967295u, CheckerQuestion::kReplies),
            "http://forum.test/forums/post_test.php?post_id=-1&how_many");
  EXPECT_EQ(BuildCheckerRequest(setup, 2147483648u, CheckerQuestion::kTitle),
            "http://forum.test/forums/post_test.php?post_id=-2147483648&name");
  EXPECT_EQ(BuildCheckerRequest(setup, 2147483647u, CheckerQuestion::kTitle),
            "http://forum.test/forums/post_test.php?post_id=2147483647&name");
}

TEST(BuildCheckerRequest, InsertsEveryByteAsItStands) {
  SSetupData setup = Defaults();
  StoreField(setup.checkerUrl, "http://h/\xCF\xEE\xF1\xF2 x.php");
  // The variable name itself holds "&", "=" and "%41". None of them may be escaped or decoded, so
  // the request has "id&x=%41" followed by the "=" that joins it to the id.
  StoreField(setup.checkerPostVar, "id&x=%41");
  StoreField(setup.repliesKey, "\xF1\xEA\xEE\xEB\xFC\xEA\xEE");
  EXPECT_EQ(BuildCheckerRequest(setup, 7, CheckerQuestion::kReplies),
            "http://h/\xCF\xEE\xF1\xF2 x.php?id&x=%41=7&\xF1\xEA\xEE\xEB\xFC\xEA\xEE");
}

// A pasted address is one query value: only unreserved ASCII stays as it is, whatever the locale
// thinks of bytes above 127.
TEST(BuildResolveRequest, EncodesEveryByteOutsideTheUnreservedOnes) {
  std::string address;
  std::string encoded;
  // Starts at 1 because strchr also finds the terminating zero of its string, so byte 0 would
  // count as unreserved.
  for (int byte = 1; byte < 256; ++byte) {
    address += static_cast<char>(byte);
    // Room for "%", two hex digits and the terminating zero: byte 0x2F gives "%2F".
    char escape[4];
    std::snprintf(escape, sizeof escape, "%%%02X", byte);
    encoded +=
        std::isalnum(static_cast<char>(byte), std::locale::classic()) || std::strchr("-._~", byte)
            ? std::string(1, static_cast<char>(byte))
            : std::string(escape);
  }
  EXPECT_EQ(BuildResolveRequest(Defaults(), address),
            "http://forum.test/forums/post_test.php?address=" + encoded);
  // Escapes work on bytes, not on letters: the Cyrillic "к" is two bytes in UTF-8 and becomes
  // "%D0%BA". The "%" of the input is escaped as well, to "%25".
  EXPECT_EQ(BuildResolveRequest(Defaults(), "https://f.test/t/как?a=1&b=2#p+3%"),
            "http://forum.test/forums/post_test.php?address="
            "https%3A%2F%2Ff.test%2Ft%2F%D0%BA%D0%B0%D0%BA%3Fa%3D1%26b%3D2%23p%2B3%25");
}

TEST(BuildCheckerRequest, KeepsEmptyPiecesInPlace) {
  SSetupData setup = Defaults();
  StoreField(setup.checkerUrl, "");
  StoreField(setup.checkerPostVar, "");
  StoreField(setup.nameKey, "");
  // The separators do not depend on the pieces: with address, variable and key all empty, "?", "="
  // and "&" still stand around the 5.
  EXPECT_EQ(BuildCheckerRequest(setup, 5, CheckerQuestion::kTitle), "?=5&");
}

// One setup and post with the query expected from them. An empty forumVar, startVar or sessionVar
// drops its whole pair, and so does an empty session text. The topic pair stays even without a
// name, as "&=9", and the "?" stays before empty extraVars, giving "?&t=123".
struct AddressCase {
  const char* name;
  const char* extraVars;
  const char* topicVar;
  const char* forumVar;
  const char* startVar;
  const char* sessionVar;
  uint32_t postId;
  uint32_t forumId;
  const char* session;
  int32_t start;
  const char* expected;  // after forumUrl
};

class BuildTopicAddressTest : public testing::TestWithParam<AddressCase> {};

TEST_P(BuildTopicAddressTest, JoinsThePiecesInOrder) {
  const AddressCase& c = GetParam();
  SSetupData setup = Defaults();
  StoreField(setup.extraVars, c.extraVars);
  StoreField(setup.topicVar, c.topicVar);
  StoreField(setup.forumVar, c.forumVar);
  StoreField(setup.startVar, c.startVar);
  StoreField(setup.sessionVar, c.sessionVar);
  EXPECT_EQ(BuildTopicAddress(setup, Post(c.postId, c.forumId, c.session), c.start),
            std::string("http://forum.test/forums/index.php") + c.expected);
}

// The last argument names each test after its row. GoogleTest needs these names to be unique and
// made of letters, digits and underscores, so a new row must follow that too.
INSTANTIATE_TEST_SUITE_P(
    Cases, BuildTopicAddressTest,
    testing::Values(
        AddressCase{"AllPairs", "act=ST", "t", "f", "st", "s", 123, 3, "77", 30,
                    "?act=ST&t=123&f=3&st=30&s=77"},
        AddressCase{"EmptyExtraVars", "", "t", "f", "st", "s", 123, 3, "77", 30,
                    "?&t=123&f=3&st=30&s=77"},
        AddressCase{"OnlyTopic", "act=ST", "t", "", "", "", 123, 3, "77", 30, "?act=ST&t=123"},
        AddressCase{"NoSessionText", "act=ST", "t", "f", "st", "s", 123, 3, "", 0,
                    "?act=ST&t=123&f=3&st=0"},
        AddressCase{"EmptyTopicVar", "act=ST", "", "f", "", "", 9, 4, "", 0, "?act=ST&=9&f=4"},
        AddressCase{"NegativeStart", "act=ST", "t", "f", "st", "", 5, 3, "", -1,
                    "?act=ST&t=5&f=3&st=-1"},
        AddressCase{"UnsignedIds", "", "t", "f", "", "", 4294967295u, 4294967295u, "", 0,
                    "?&t=4294967295&f=4294967295"},
        AddressCase{"BytesAsTheyStand", "a=\xE0 b&c", "t", "f", "st", "s\xF1", 1, 2, " 1&2 \xFF",
                    60, "?a=\xE0 b&c&t=1&f=2&st=60&s\xF1= 1&2 \xFF"}),
    [](const testing::TestParamInfo<AddressCase>& info) { return std::string(info.param.name); });

// The flag picks the rule. With increase set, the result is lastViewed as it stands, even -1.
// Otherwise lastViewed plays no part and replies is rounded down to a multiple of 30: 59 gives 30,
// 60 gives 60.
struct StartCase {
  int32_t replies;
  int32_t lastViewed;
  bool increase;
  int32_t expected;
};

class StartAfterEventTest : public testing::TestWithParam<StartCase> {};

TEST_P(StartAfterEventTest, PicksThePageForThePopup) {
  const StartCase& c = GetParam();
  EXPECT_EQ(StartAfterEvent(Counts(c.replies, c.lastViewed), c.increase), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, StartAfterEventTest,
                         testing::Values(
                             // New replies: the page starts with the last reply seen.
                             StartCase{12, 10, true, 10}, StartCase{5, -1, true, -1},
                             StartCase{100, 0, true, 0},
                             // Removed replies: the page of the last remaining reply.
                             StartCase{0, 3, false, 0}, StartCase{29, 31, false, 0},
                             StartCase{30, 31, false, 30}, StartCase{45, 47, false, 30},
                             StartCase{59, 60, false, 30}, StartCase{60, 61, false, 60}));

// Here no flag tells the direction, so the two counts decide: 15 replies with 12 seen start at 12,
// while 35 with 40 seen round down to 30. Equal counts round down as well, 15 to 0. A reply count
// of -1 gives no start at all, whatever was seen.
struct ListCase {
  int32_t replies;
  int32_t lastViewed;
  std::optional<int32_t> expected;
};

class StartFromListTest : public testing::TestWithParam<ListCase> {};

TEST_P(StartFromListTest, PicksThePageForTheList) {
  const ListCase& c = GetParam();
  EXPECT_EQ(StartFromList(Counts(c.replies, c.lastViewed)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, StartFromListTest,
                         testing::Values(ListCase{15, 12, 12}, ListCase{15, 15, 0},
                                         ListCase{35, 40, 30}, ListCase{0, 0, 0},
                                         ListCase{5, -1, -1}, ListCase{-1, -1, std::nullopt},
                                         ListCase{-1, 40, std::nullopt}));

// An empty body is no answer and gives nullopt, while a body of blanks is an answer whose title is
// empty. Callers can tell the two apart.
struct TitleCase {
  std::string body;
  std::optional<std::string> expected;
};

class ReadTitleAnswerTest : public testing::TestWithParam<TitleCase> {};

TEST_P(ReadTitleAnswerTest, TrimsAndCuts) {
  EXPECT_EQ(ReadTitleAnswer(GetParam().body), GetParam().expected);
}

// Trimming comes before the cut to 254 bytes: two blanks and 260 letters give 254 letters, where
// cutting first would leave 252. Control bytes at the ends go too, but a zero byte inside stays.
// That row passes its length, 5, because the literal would otherwise end at the zero, and it is
// split after "\x01" so that the "a" is not read as a third hex digit.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadTitleAnswerTest,
    testing::Values(TitleCase{"", std::nullopt}, TitleCase{"   ", ""}, TitleCase{"\r\n\t", ""},
                    TitleCase{" \tTitle of it\r\n", "Title of it"},
                    TitleCase{"\xD2\xE5\xEC\xE0 & \xFF", "\xD2\xE5\xEC\xE0 & \xFF"},
                    TitleCase{std::string("\x01"
                                          "a\0b\x02",
                                          5),
                              std::string("a\0b", 3)},
                    TitleCase{std::string(254, 'x'), std::string(254, 'x')},
                    TitleCase{std::string(300, 'y'), std::string(254, 'y')},
                    TitleCase{"  " + std::string(260, 'z') + "  ", std::string(254, 'z')}));

// The result -1 has two sources, a body of "-1" and a body that is no number, and the caller
// cannot tell them apart.
struct CountCase {
  const char* name;
  std::string body;
  int32_t expected;
};

class ReadCountAnswerTest : public testing::TestWithParam<CountCase> {};

TEST_P(ReadCountAnswerTest, ReadsABareWholeNumber) {
  EXPECT_EQ(ReadCountAnswer(GetParam().body), GetParam().expected);
}

// Blanks, a sign or a hex prefix may come before the digits, but nothing may follow them, not even
// a line break. Values must fit 32 signed bits: 2147483647 is read, one more gives -1. Other
// negative numbers pass through, as "-2" does. Bodies with a zero byte are built with an explicit
// length, or the string would stop there.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadCountAnswerTest,
    testing::Values(CountCase{"Plain", "17", 17}, CountCase{"LeadingSpaces", "  17", 17},
                    CountCase{"Empty", "", -1}, CountCase{"Blanks", "   ", -1},
                    CountCase{"LineBreakAfter", "17\n", -1}, CountCase{"CrLfAfter", "17\r\n", -1},
                    CountCase{"SpaceAfter", "17 ", -1}, CountCase{"LetterAfter", "17a", -1},
                    CountCase{"Plus", "+5", 5}, CountCase{"DollarHex", "$1F", 31},
                    CountCase{"ZeroXHex", "0x1F", 31}, CountCase{"MinusOne", "-1", -1},
                    CountCase{"MinusTwo", "-2", -2}, CountCase{"Zero", "0", 0},
                    CountCase{"Largest", "2147483647", INT32_MAX},
                    CountCase{"Smallest", "-2147483648", INT32_MIN},
                    CountCase{"TooLarge", "2147483648", -1},
                    CountCase{"TwentyMiBOfDigits", std::string(20 * 1024 * 1024, '9'), -1},
                    CountCase{"ZeroByteAfter", std::string("17\0", 3), -1},
                    CountCase{"BinaryBytes", std::string("\x00\xFF\x80\x01", 4), -1}),
    [](const testing::TestParamInfo<CountCase>& info) { return std::string(info.param.name); });

}  // namespace
