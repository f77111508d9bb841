/*
 * Pins down the text helpers: conversion between Windows-1251 and UTF-8, fixed-width fields, two
 * number readers and day counts shown as dates. The tests call plain functions and share no state.
 * The two readers differ on purpose in what they accept, and both answer nullopt instead of a
 * partial or clipped number.
 */
#include <gtest/gtest.h>

#include "text/cp1251.h"
#include "text/day_count.h"
#include "text/fixed_text.h"
#include "text/whole_number.h"

TEST(Cp1251, ConvertsRussianAndSymbolsBothWays) {
  // Russian letters from А to я fill C0 to FF, but ё, Ё, № and € lie outside that run at B8, A8,
  // B9 and 88, so adding one offset would not convert them.
  const std::string bytes = "\xC2\xEE\xEF\xF0\xEE\xF1 \xB8\xA8 \xB9 \x88 &";  // "Вопрос ёЁ № € &"
  EXPECT_EQ(Cp1251ToUtf8(bytes), "Вопрос ёЁ № € &");
  EXPECT_EQ(Utf8ToCp1251("Вопрос ёЁ № € &"), bytes);
}

TEST(Cp1251, EveryByteRoundTrips) {
  std::string all;
  // Starts at 1, leaving out the zero byte. Byte 98, which has no character in Windows-1251, must
  // come back too.
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(Utf8ToCp1251(Cp1251ToUtf8(all)), all);
}

TEST(Cp1251, UnknownCharactersAndBrokenUtf8BecomeQuestionMarks) {
  EXPECT_EQ(Utf8ToCp1251("a中b"), "a?b");
  // The literal is split because b is a hex digit and would otherwise be read as part of the
  // escape.
  EXPECT_EQ(Utf8ToCp1251("a\xFF"
                         "b"),
            "a?b");
  // D0 opens a two-byte character that the text's end cuts off; it gives one question mark.
  EXPECT_EQ(Utf8ToCp1251("a\xD0"), "a?");
}

TEST(FixedText, TrimsEveryControlByteAndBlank) {
  EXPECT_EQ(TrimBlanks(" \t\r\n x y \x01\x1F "), "x y");
  EXPECT_EQ(TrimBlanks("   "), "");
  // Where char is signed, this byte is -64 and would compare as less than a space.
  EXPECT_EQ(TrimBlanks("\xC0 "), "\xC0");  // bytes above 127 are text, not blanks
}

TEST(FixedText, StoreCutsToWidthMinusOneAndZeroesTheRest) {
  char field[5];
  std::memset(field, 'z', sizeof field);
  StoreField(field, "abcdefgh");
  EXPECT_EQ(std::string(field, 5), std::string("abcd\0", 5));
  // The shorter text must also wipe the bcd left from the first one.
  StoreField(field, "t");
  EXPECT_EQ(std::string(field, 5), std::string("t\0\0\0\0", 5));
}

TEST(FixedText, FieldTextStopsAtTheFirstZeroOrTheWidth) {
  char leftovers[4] = {'t', '\0', 'x', 'y'};
  EXPECT_EQ(FieldText(leftovers), "t");
  // With no zero in the array, only its width of 3 ends the reading.
  char full[3] = {'a', 'b', 'c'};
  EXPECT_EQ(FieldText(full), "abc");
}

struct NumberCase {
  const char* text;
  std::optional<int32_t> value;
};

class WholeNumber : public testing::TestWithParam<NumberCase> {};

TEST_P(WholeNumber, Reads) {
  EXPECT_EQ(ReadWholeNumber(GetParam().text), GetParam().value);
}

// Leading spaces pass, but a tab or anything after the digits does not. Hex fills 32 bits, so
// $FFFFFFFF is -1, while $100000000 needs a 33rd bit and is refused, as is a sign before hex.
INSTANTIATE_TEST_SUITE_P(
    Cases, WholeNumber,
    testing::Values(NumberCase{"17", 17}, NumberCase{" 17", 17}, NumberCase{"  42", 42},
                    NumberCase{"+5", 5}, NumberCase{"-5", -5}, NumberCase{"-1", -1},
                    NumberCase{"0", 0}, NumberCase{"-2147483648", INT32_MIN},
                    NumberCase{"2147483647", INT32_MAX}, NumberCase{"2147483648", std::nullopt},
                    NumberCase{"99999999999", std::nullopt}, NumberCase{"$1F", 31},
                    NumberCase{"x1f", 31}, NumberCase{"X1F", 31}, NumberCase{"0x1F", 31},
                    NumberCase{"0X1f", 31}, NumberCase{"$FFFFFFFF", -1},
                    NumberCase{"$100000000", std::nullopt}, NumberCase{"$", std::nullopt},
                    NumberCase{"0x", std::nullopt}, NumberCase{"-$1F", std::nullopt},
                    NumberCase{"", std::nullopt}, NumberCase{"   ", std::nullopt},
                    NumberCase{"17\n", std::nullopt}, NumberCase{"17 ", std::nullopt},
                    NumberCase{"17a", std::nullopt}, NumberCase{"12a", std::nullopt},
                    NumberCase{"abc", std::nullopt}, NumberCase{"-", std::nullopt},
                    NumberCase{"\t5", std::nullopt}, NumberCase{"1 2", std::nullopt}));

TEST(WholeNumber, HugeRunOfDigitsIsNotANumber) {
  EXPECT_EQ(ReadWholeNumber(std::string(20 << 20, '7')), std::nullopt);
}

// The checker's inputs take only what std::from_chars takes, over the whole text.
class Decimal : public testing::TestWithParam<NumberCase> {};

TEST_P(Decimal, ReadsTheWholeTextOrNothing) {
  EXPECT_EQ(ReadDecimal<int32_t>(GetParam().text), GetParam().value);
}

// std::from_chars stops quietly at the first character it cannot use, so "17 " is refused only
// because the end of the text must be reached.
INSTANTIATE_TEST_SUITE_P(
    Cases, Decimal,
    testing::Values(NumberCase{"17", 17}, NumberCase{"-5", -5}, NumberCase{"007", 7},
                    NumberCase{"-2147483648", INT32_MIN}, NumberCase{"2147483647", INT32_MAX},
                    NumberCase{"2147483648", std::nullopt}, NumberCase{" 17", std::nullopt},
                    NumberCase{"17 ", std::nullopt}, NumberCase{"+5", std::nullopt},
                    NumberCase{"0x1F", std::nullopt}, NumberCase{"$1F", std::nullopt},
                    NumberCase{"1.5", std::nullopt}, NumberCase{"", std::nullopt},
                    NumberCase{"-", std::nullopt}));

TEST(Decimal, FractionsForAFloatingType) {
  EXPECT_EQ(ReadDecimal<double>("0.5"), 0.5);
  EXPECT_EQ(ReadDecimal<double>("2"), 2.0);
  EXPECT_EQ(ReadDecimal<double>("0.5s"), std::nullopt);
}

TEST(DayCount, FormatsLikeTheListColumn) {
  // The fraction is 32823 seconds short of a hair, so it is rounded; cutting it off would show
  // 09:07:02.
  EXPECT_EQ(FormatDayCount(38416.379895833333), "2005-03-05 09:07:03");
  EXPECT_EQ(FormatDayCount(0.0), "1899-12-30 00:00:00");
  EXPECT_EQ(FormatDayCount(46371.5), "2026-12-15 12:00:00");
  // The fraction counts forward from midnight even below zero: day -1 is December 29, and .25 is
  // 06:00.
  EXPECT_EQ(FormatDayCount(-1.25), "1899-12-29 06:00:00");
  EXPECT_EQ(FormatDayCount(2958465.99999), "9999-12-31 23:59:59");
  // Rounding gives 86400 seconds, which must carry into the next day and not show as 24:00:00.
  EXPECT_EQ(FormatDayCount(0.99999999999), "1899-12-31 00:00:00");
}

TEST(DayCount, ValuesNoCalendarHoldsGiveEmptyText) {
  EXPECT_EQ(FormatDayCount(1e300), "");
  EXPECT_EQ(FormatDayCount(-1e9), "");
  // NaN fails every comparison, so a test for "too small or too large" alone would let it through.
  EXPECT_EQ(FormatDayCount(std::numeric_limits<double>::quiet_NaN()), "");
  EXPECT_EQ(FormatDayCount(std::numeric_limits<double>::infinity()), "");
}

TEST(DayCount, BuildsFromCalendarFieldsAndNowIsToday) {
  // 32823 is 9 * 3600 + 7 * 60 + 3.
  EXPECT_DOUBLE_EQ(DayCount(2005, 3, 5, 9, 7, 3), 38416 + 32823 / 86400.0);
  const double now = NowAsDayCount();
  EXPECT_GT(now, DayCount(2020, 1, 1, 0, 0, 0));
  EXPECT_LT(now, DayCount(2200, 1, 1, 0, 0, 0));
}
