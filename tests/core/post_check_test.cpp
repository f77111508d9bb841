/*
 * Checks what a newly fetched reply count does to a post's record and which message the user reads
 * about it. ApplyNewCount updates the record and returns a CountChange that says whether something
 * was recorded, whether to notify and whether the count rose. EventText and CountdownText then
 * turn events and seconds into text. A count of -1 stands for a topic that is gone; other negative
 * numbers are ordinary counts.
 */
#include "listener/post_check.h"

#include <gtest/gtest.h>

#include "listener/post_events.h"
#include "text/cp1251.h"

namespace {

constexpr double kNow = 46371.5;

// One call of ApplyNewCount: the record before it and the new count, then the change it must
// return and the record it must leave.
struct CheckCase {
  const char* what;
  int32_t replies, lastViewed;
  uint8_t unviewed, ownExpected;
  int32_t newCount;
  // expected
  bool recorded, notify, increase, ownAbsorbed;
  int32_t replies_after, lastViewed_after;
  uint8_t ownExpected_after;
};

class ApplyCount : public testing::TestWithParam<CheckCase> {};

TEST_P(ApplyCount, ChangesTheRecordAsTheCaseSays) {
  const CheckCase& c = GetParam();
  SPostInfo post{};
  post.replies = c.replies;
  post.lastViewed = c.lastViewed;
  post.unviewed = c.unviewed;
  post.ownExpected = c.ownExpected;
  // A time unlike kNow, so the check below can tell whether the call stamped the record: it does
  // so exactly when the change is recorded.
  post.lastRequest = 1.0;

  const CountChange change = ApplyNewCount(post, c.replies, c.newCount, kNow);
  EXPECT_EQ(change.recorded, c.recorded);
  EXPECT_EQ(change.notify, c.notify);
  // Without a notice the direction is not compared, so the value in such a row says nothing about
  // the result.
  if (c.notify) {
    EXPECT_EQ(change.increase, c.increase);
  }
  EXPECT_EQ(change.ownAbsorbed, c.ownAbsorbed);
  EXPECT_EQ(+post.replies, c.replies_after);
  EXPECT_EQ(+post.lastViewed, c.lastViewed_after);
  EXPECT_EQ(+post.ownExpected, c.ownExpected_after);
  EXPECT_EQ(+post.lastRequest, c.recorded ? kNow : 1.0);
  EXPECT_EQ(+post.unviewed, c.unviewed) << "only the row update marks a post unviewed";
}

// lastViewed stays put, except that an old record with -1 there gets 0 when its topic returns. A
// topic that returns is measured against lastViewed: -1 to 5 with 5 viewed is recorded without a
// notice, 3 gives a fall and 8 a rise. Own expected replies silence a rise and are used up by it:
// with 2 expected, 10 to 11 leaves 1; with 1 expected, 10 to 13 leaves 0 and is still silent. A
// fall uses none of them and does notify.
INSTANTIATE_TEST_SUITE_P(
    Cases, ApplyCount,
    testing::Values(
        CheckCase{"equal", 10, 10, 0, 0, 10, false, false, false, false, 10, 10, 0},
        CheckCase{"rise", 10, 10, 0, 0, 12, true, true, true, false, 12, 10, 0},
        CheckCase{"rise while unviewed keeps lastViewed", 12, 10, 1, 0, 15, true, true, true, false,
                  15, 10, 0},
        CheckCase{"fall", 47, 47, 0, 0, 45, true, true, false, false, 45, 47, 0},
        CheckCase{"fall while unviewed", 47, 40, 1, 0, 45, true, true, false, false, 45, 40, 0},
        CheckCase{"gone keeps the reading position", 5, 5, 0, 0, -1, true, true, false, false, -1,
                  5, 0},
        CheckCase{"gone while unviewed keeps the position seen", 12, 10, 1, 0, -1, true, true,
                  false, false, -1, 10, 0},
        CheckCase{"still gone", -1, 5, 0, 0, -1, false, false, false, false, -1, 5, 0},
        CheckCase{"back with more", -1, 5, 0, 0, 8, true, true, true, false, 8, 5, 0},
        CheckCase{"back with more while unviewed", -1, 10, 1, 0, 15, true, true, true, false, 15,
                  10, 0},
        CheckCase{"back with the same count", -1, 5, 0, 0, 5, true, false, false, false, 5, 5, 0},
        CheckCase{"back with fewer", -1, 5, 0, 0, 3, true, true, false, false, 3, 5, 0},
        CheckCase{"old record back", -1, -1, 0, 0, 5, true, true, true, false, 5, 0, 0},
        CheckCase{"old record back while unviewed", -1, -1, 1, 0, 5, true, true, true, false, 5, 0,
                  0},
        CheckCase{"old record back without replies", -1, -1, 0, 0, 0, true, false, false, false, 0,
                  0, 0},
        CheckCase{"own 2 back with one new", -1, 10, 0, 2, 11, true, false, true, true, 11, 10, 1},
        CheckCase{"own 2, one new", 10, 10, 0, 2, 11, true, false, true, true, 11, 10, 1},
        CheckCase{"own 1, three new", 10, 10, 0, 1, 13, true, false, true, true, 13, 10, 0},
        CheckCase{"own 255, huge rise", -1, -1, 0, 255, INT32_MAX, true, false, true, true,
                  INT32_MAX, 0, 0},
        CheckCase{"own expected does not hide a fall", 10, 10, 0, 3, 9, true, true, false, false, 9,
                  10, 3},
        CheckCase{"minus two is a count", 3, 3, 0, 0, -2, true, true, false, false, -2, 3, 0}),
    [](const auto& info) {
      std::string name = info.param.what;
      // Test names may hold only letters, digits and underscores. The cast matters because isalnum
      // is undefined for negative char values.
      for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

// EventText works on Windows-1251 bytes, so the name is converted on the way in and the message on
// the way out, which lets the expected texts stand here in UTF-8.
std::string Text(uint8_t kind, const char* name, int32_t replies, int32_t lastViewed,
                 int32_t before = 0) {
  return Cp1251ToUtf8(
      EventText({Utf8ToCp1251(name), "http://x/", kind, 7, replies, lastViewed, before}));
}

}  // namespace

// The removed replies are the count before minus the count now, 47 - 45 = 2. A title such as
// "%s%d" must appear literally, so it may not be used as a format string. A kind other than the
// three known ones gives an empty text.
TEST(EventText, TheThreeMessages) {
  EXPECT_EQ(Text(kRepliesRemoved, "Тема", 45, 47, 47),
            "В сообщении \"Тема\" модером удален(ы) 2 ответ(ов) (было 47, стало 45). Чтобы "
            "просмотреть сообщение - левый клик на этом окне. Правый клик закроет это окно.");
  EXPECT_EQ(Text(kNewReply, "A & <b>", 12, 10),
            "В сообщении \"A & <b>\" появился новый (12-й) ответ. Чтобы просмотреть сообщение, "
            "начиная с последнего просмотренного Вами (10), - левый клик на этом окне. Правый "
            "клик закроет это окно.");
  EXPECT_EQ(Text(kTopicRemoved, "%s%d", -1, -1),
            "C\u043e\u043e\u0431\u0449\u0435\u043d\u0438\u0435 \"%s%d\" удалено на сервере. "
            "Правый клик закроет это окно.");
  EXPECT_EQ(Text(3, "x", 1, 1), "");
}

TEST(EventText, ExtremeCountsDoNotOverflow) {
  // INT32_MAX - INT32_MIN is 4294967295, which does not fit in 32 signed bits. The space in front
  // of the number makes sure no minus sign or further digit precedes it.
  EXPECT_NE(Text(kRepliesRemoved, "x", INT32_MIN, 0, INT32_MAX).find(" 4294967295 ответ"),
            std::string::npos);
}

// With news pending the last viewed count lies below the count before the change: the removed
// replies are counted from the latter.
TEST(EventText, RemovedRepliesAreCountedFromTheCountBeforeTheChange) {
  // The count went from 4 to 3, so one reply is gone; measured from the last viewed count of 1 the
  // result would be -2.
  EXPECT_EQ(Text(kRepliesRemoved, "T", 3, 1, 4),
            "В сообщении \"T\" модером удален(ы) 1 ответ(ов) (было 4, стало 3). Чтобы "
            "просмотреть сообщение - левый клик на этом окне. Правый клик закроет это окно.");
}

// One second is the smallest countdown shown; zero and anything below mean that the check is
// running.
TEST(CountdownText, SecondsOrTheCheckingText) {
  EXPECT_EQ(Cp1251ToUtf8(CountdownText(1)), "Проверка через 1 c");
  EXPECT_EQ(Cp1251ToUtf8(CountdownText(299)), "Проверка через 299 c");
  EXPECT_EQ(Cp1251ToUtf8(CountdownText(0)), ">>>>>>>Проверка>>>>>>>>");
  EXPECT_EQ(Cp1251ToUtf8(CountdownText(-1)), ">>>>>>>Проверка>>>>>>>>");
}
