/*
 * Checks the text of each column in the list of posts, made by PostColumnText from one record, and
 * the names that ForumName gives to forum numbers. The texts come in Windows-1251 and are
 * converted to UTF-8 for comparison.
 */
#include "app/post_row_text.h"

#include <gtest/gtest.h>

#include "text/cp1251.h"
#include "text/day_count.h"
#include "text/fixed_text.h"

namespace {

// Holds values at the edge of their types: 4294967295 would show as -1 if treated as signed, and
// 255 must come out as a number, not as a character.
SPostInfo Sample() {
  SPostInfo post{};
  StoreField(post.name, Utf8ToCp1251("Темы & <b>таймеры</b>"));
  post.forumId = 18;
  post.postId = 4294967295u;
  post.replies = 17;
  post.lastRequest = DayCount(2005, 3, 5, 9, 7, 3);
  post.ownExpected = 255;
  StoreField(post.session, "77");
  return post;
}

std::string Text(const SPostInfo& post, PostColumn column) {
  return Cp1251ToUtf8(PostColumnText(post, column));
}

}  // namespace

TEST(PostRowText, EveryColumnFollowsItsFormat) {
  const SPostInfo post = Sample();
  EXPECT_EQ(Text(post, kColumnPostId), "4294967295");
  EXPECT_EQ(Text(post, kColumnName), "Темы & <b>таймеры</b>");
  EXPECT_EQ(Text(post, kColumnForum), "Программирование на С++ в Linux");
  EXPECT_EQ(Text(post, kColumnReplies), "17");
  EXPECT_EQ(Text(post, kColumnLastRequest), "2005-03-05 09:07:03");
  EXPECT_EQ(Text(post, kColumnOwnExpected), "255");
  EXPECT_EQ(Text(post, kColumnSession), "77");
}

TEST(PostRowText, GoneTopicAndOtherCounts) {
  SPostInfo post = Sample();
  // Only -1 reads as removed; -2 is printed like any other count.
  post.replies = -1;
  EXPECT_EQ(Text(post, kColumnReplies), "<удалено>");
  post.replies = -2;
  EXPECT_EQ(Text(post, kColumnReplies), "-2");
  post.replies = 0;
  EXPECT_EQ(Text(post, kColumnReplies), "0");
  // Day zero of the day count is 30 December 1899, so a time that was never set shows that date.
  post.lastRequest = 0;
  EXPECT_EQ(Text(post, kColumnLastRequest), "1899-12-30 00:00:00");
}

TEST(PostRowText, ForumNamesCoverTheFifteenSectionsOnly) {
  int named = 0;
  // Runs past the highest named number, so a name added by mistake changes the total as well.
  for (uint32_t number = 0; number <= 25; ++number) named += !ForumName(number).empty();
  EXPECT_EQ(named, 15);
  for (uint32_t number : {0u, 1u, 2u, 8u, 12u, 20u, 4294967295u}) {
    EXPECT_EQ(ForumName(number), "") << number;
  }
  EXPECT_EQ(Cp1251ToUtf8(ForumName(3)), "Вопросы программирования в C++Builder");
  // "Программирование на " takes 20 bytes, which puts the letter at index 20. D1 is the Cyrillic
  // letter in Windows-1251; the Latin one would be 43.
  EXPECT_EQ(ForumName(18)[20], '\xD1') << "the С of С++ is the Cyrillic letter";
}
