/*
 * Checks where popups start, how they slide and leave, and what becomes of their objects. The
 * tests step the slide by calling Timer1Timer themselves, so 515 ticks of 20 ms, over ten seconds,
 * pass in a loop. Removal has two stages: the popup is hidden and out of the list at once, but its
 * object lives until DestroyRemoved delivers the deferred deletion. QPointer, which turns null
 * when its object dies, shows the second stage.
 */
#include <QPointer>
#include <vector>

#include "tests/hints/hint_fixture.h"

namespace {

using HintStackTest = HintTest;

TEST_F(HintStackTest, AddShowsPopupAtNextSlotAndMovesNextUp) {
  EXPECT_EQ(HintStack.Next(), (HintPoint{761, 768}));
  HintStack.Add("http://forum.example/t", "text", 7u, true, 0);

  const THintWnd* wnd = Newest();
  EXPECT_TRUE(wnd->isVisible());
  EXPECT_EQ(wnd->geometry(), QRect(761, 768, 260, 148));
  EXPECT_TRUE(wnd->Timer1->isActive());
  EXPECT_EQ(wnd->Timer1->interval(), 20);
  EXPECT_EQ(HintStack.Next(), (HintPoint{761, 620}));
}

TEST_F(HintStackTest, TwentyAddsFillTheColumnsAndWrapToTheFirstSlot) {
  std::vector<QPoint> starts;
  for (const int x : {761, 504, 247}) {
    for (const int y : {768, 620, 472, 324}) starts.emplace_back(x, y);
  }
  // Twelve slots for twenty popups: popup 12 starts on the first slot again and popup 19 takes
  // slot 7, (504, 324). No event loop runs before the checks, so no timer has moved a popup yet.
  for (int i = 0; i < 20; ++i)
    HintStack.Add("", "text " + std::to_string(i), std::nullopt, false, 2);

  ASSERT_EQ(HintStack.Hints().size(), 20u);
  int i = 0;
  for (const THintWnd* wnd : HintStack.Hints()) {
    EXPECT_EQ(wnd->pos(), starts[i % starts.size()]) << "popup " << i;
    ++i;
  }
}

TEST_F(HintStackTest, PopupSlidesUpRestsAndClosesItselfOnTick515) {
  HintStack.Add("http://forum.example/t", "text", 7u, true, 0);
  // This second popup stays open, so the first slot expected below is a restart, not the result of
  // an empty stack.
  HintStack.Add("http://forum.example/u", "text", 8u, true, 0);
  QPointer<THintWnd> wnd = HintStack.Hints().front();

  // The first tick rises 10 pixels and the next twelve 15 each: 10 + 12 × 15 = 190.
  for (int tick = 1; tick <= 13; ++tick) wnd->Timer1Timer();
  EXPECT_EQ(wnd->pos(), QPoint(761, 768 - 190));
  for (int tick = 14; tick <= 514; ++tick) wnd->Timer1Timer();
  EXPECT_EQ(wnd->pos(), QPoint(761, 768 - 190));
  EXPECT_TRUE(wnd->isVisible());
  EXPECT_TRUE(IsOpen(wnd));

  wnd->Timer1Timer();
  EXPECT_FALSE(wnd->isVisible());
  EXPECT_FALSE(wnd->Timer1->isActive());
  EXPECT_FALSE(IsOpen(wnd));
  EXPECT_EQ(HintStack.Next(), (HintPoint{761, 768}));
  EXPECT_TRUE(log.empty()) << "closing by itself marks nothing seen and opens nothing";
  DestroyRemoved();
  EXPECT_TRUE(wnd.isNull());
}

TEST_F(HintStackTest, RemoveTakesThePopupOutAndNextStartsAtTheFirstSlotAgain) {
  for (int i = 0; i < 3; ++i) HintStack.Add("", "text", std::nullopt, false, 2);
  THintWnd* first = HintStack.Hints().front();
  THintWnd* last = HintStack.Hints().back();
  QPointer<THintWnd> middle = *std::next(HintStack.Hints().begin());

  HintStack.Remove(middle);
  EXPECT_EQ(HintStack.Hints(), (hint_list{first, last}));
  EXPECT_FALSE(middle->isVisible()) << "hidden at once";
  EXPECT_EQ(HintStack.Next(), (HintPoint{761, 768}));
  DestroyRemoved();
  EXPECT_TRUE(middle.isNull());
  EXPECT_TRUE(first->isVisible());
  EXPECT_TRUE(last->isVisible());

  // The first slot is used again although its popup is still there.
  HintStack.Add("", "text", std::nullopt, false, 2);
  EXPECT_EQ(Newest()->pos(), QPoint(761, 768));
}

TEST_F(HintStackTest, RemovingAPopupOfNoStackDestroysNothing) {
  HintStack.Add("", "text", std::nullopt, false, 2);
  const hint_list before = HintStack.Hints();
  THintWnd stranger;  // on the stack frame: destroying it through Remove would be fatal

  HintStack.Remove(&stranger);
  DestroyRemoved();
  EXPECT_EQ(HintStack.Hints(), before);
  // After one Add the next slot would be (761, 620): Remove starts over even for a popup it does
  // not hold.
  EXPECT_EQ(HintStack.Next(), (HintPoint{761, 768}));
}

}  // namespace

// Each main window owns its stack: a window that goes takes its open popups with it.
TEST_F(HintStackTest, PopupsStillOpenGoWithTheirStack) {
  QPointer<THintWnd> open;
  {
    CHintManager stack;
    stack.Add("", "text", std::nullopt, false, 2);
    open = stack.Hints().front();
    ASSERT_TRUE(open->isVisible());
  }
  // No DestroyRemoved is needed: the stack's end destroys the popup directly, without the event
  // loop.
  EXPECT_TRUE(open.isNull());
  EXPECT_TRUE(HintStack.Hints().empty()) << "another stack's popup is not this one's";
}
