#include "hints/hint_layout.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The slots a fresh stack uses before it comes back to the first one: every start top of the
// first column, then of the next column to the left, and so on.
struct ScreenCase {
  ScreenArea screen;
  std::vector<int32_t> columns;
  std::vector<int32_t> tops;
};

void PrintTo(const ScreenCase& c, std::ostream* out) {
  *out << c.screen.width << "x" << c.screen.height << "+" << c.screen.left << "+" << c.screen.top;
}

class HintSlotsTest : public testing::TestWithParam<ScreenCase> {};

TEST_P(HintSlotsTest, FillColumnsUpwardsFromRightThenStartAgain) {
  const ScreenCase& c = GetParam();
  std::vector<HintPoint> expected;
  for (const int32_t x : c.columns) {
    for (const int32_t y : c.tops) expected.push_back({x, y});
  }

  std::vector<HintPoint> slots;
  HintPoint slot = FirstHintSlot(c.screen);
  for (size_t i = 0; i < expected.size(); ++i) {
    slots.push_back(slot);
    slot = NextHintSlot(slot, c.screen);
  }
  EXPECT_EQ(slots, expected);
  EXPECT_EQ(slot, expected.front()) << "the slot after the last one is the first again";
}

INSTANTIATE_TEST_SUITE_P(
    Screens, HintSlotsTest,
    testing::Values(ScreenCase{{1024, 768}, {761, 504, 247}, {768, 620, 472, 324}},
                    ScreenCase{
                        {1280, 1024}, {1017, 760, 503, 246}, {1024, 876, 728, 580, 432, 284}},
                    ScreenCase{{800, 600}, {537, 280}, {600, 452, 304}},
                    // At most 670 pixels wide there is room for one column only, at most 428 high
                    // for one popup per column.
                    ScreenCase{{670, 768}, {407}, {768, 620, 472, 324}},
                    ScreenCase{{671, 768}, {408, 151}, {768, 620, 472, 324}},
                    ScreenCase{{1024, 428}, {761, 504, 247}, {428}},
                    ScreenCase{{1024, 429}, {761, 504, 247}, {429, 281}},
                    // A primary screen with another screen to its left or above it.
                    ScreenCase{{1024, 768, 1280, 0}, {2041, 1784, 1527}, {768, 620, 472, 324}},
                    ScreenCase{{1024, 768, 0, 1024}, {761, 504, 247}, {1792, 1644, 1496, 1348}},
                    ScreenCase{{800, 600, 1920, 480}, {2457, 2200}, {1080, 932, 784}}));

TEST(HintSlotsTest, ResolutionChangeCountsWhereTheScreenIsRead) {
  const ScreenArea larger{1280, 1024};
  // Inside a column the old values go on.
  EXPECT_EQ(NextHintSlot({761, 768}, larger), (HintPoint{761, 620}));
  // A new column takes the new height, the first slot both new sizes.
  EXPECT_EQ(NextHintSlot({761, 324}, larger), (HintPoint{504, 1024}));
  EXPECT_EQ(NextHintSlot({247, 324}, larger), (HintPoint{1017, 1024}));
}

TEST(HintColumnsTest, GoOnWhileTheScreenStaysAndStartAgainOnAnotherScreen) {
  const ScreenArea alone{1024, 768};
  HintColumns columns;
  EXPECT_EQ(columns.Take(alone), (HintPoint{761, 768}));
  EXPECT_EQ(columns.Take(alone), (HintPoint{761, 620}));
  EXPECT_EQ(columns.Next(alone), (HintPoint{761, 472}));

  // A screen plugged in to the left moves the primary one; then it is resized.
  const ScreenArea moved{1024, 768, 1280, 0};
  EXPECT_EQ(columns.Next(moved), (HintPoint{2041, 768}));
  EXPECT_EQ(columns.Take(moved), (HintPoint{2041, 768}));
  EXPECT_EQ(columns.Take(moved), (HintPoint{2041, 620}));
  EXPECT_EQ(columns.Take({1280, 1024, 1280, 0}), (HintPoint{2297, 1024}));

  columns.Restart();
  EXPECT_EQ(columns.Take(alone), (HintPoint{761, 768}));
  EXPECT_EQ(columns.Take(alone), (HintPoint{761, 620}));
  columns.Restart();
  EXPECT_EQ(columns.Next(alone), (HintPoint{761, 768}));
}

class HintSlideTest : public testing::TestWithParam<int32_t> {};

TEST_P(HintSlideTest, RisesOnThirteenTicksThenRestsAndClosesOnTick515) {
  const int32_t start = GetParam();
  HintSlide slide(start);
  const std::vector<int32_t> rises = {10,  25,  40,  55,  70,  85,  100,
                                      115, 130, 145, 160, 175, 190, 190};
  for (size_t tick = 1; tick <= rises.size(); ++tick) {
    const HintSlide::Step step = slide.Tick();
    EXPECT_EQ(step.top, start - rises[tick - 1]) << "tick " << tick;
    EXPECT_FALSE(step.close) << "tick " << tick;
  }
  for (int tick = 15; tick <= 514; ++tick) {
    const HintSlide::Step step = slide.Tick();
    ASSERT_EQ(step.top, start - 190) << "tick " << tick;
    ASSERT_FALSE(step.close) << "tick " << tick;
  }
  const HintSlide::Step last = slide.Tick();
  EXPECT_TRUE(last.close);
  EXPECT_EQ(last.top, start - 190);
}

INSTANTIATE_TEST_SUITE_P(StartTops, HintSlideTest, testing::Values(768, 1024, 284, 0));

}  // namespace
