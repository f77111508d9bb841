#include "hints/hint_layout.h"

namespace {

// A column's left edge lies this far from the screen's right edge.
constexpr int32_t kFirstColumnInset = 263;
// Columns are 3 pixels narrower apart than a popup, so neighbours overlap slightly.
constexpr int32_t kColumnPitch = 257;
// A start at or above this height on the screen opens a new column instead.
constexpr int32_t kLowestStart = 280;
// A new column at or left of this x on the screen sends the stack back to the first slot.
constexpr int32_t kLeftmostColumn = 150;

// A moving popup stops once its top is this far above its start (it overshoots to 190).
constexpr int32_t kRise = kHintHeight + 30;
// The lifetime ends when the base, lowered by 10 a tick, is this far above the start.
constexpr int32_t kLifetime = kHintHeight + 5000;

}  // namespace

HintPoint FirstHintSlot(ScreenArea screen) {
  return {screen.left + screen.width - kFirstColumnInset, screen.top + screen.height};
}

HintPoint NextHintSlot(HintPoint slot, ScreenArea screen) {
  slot.y -= kHintHeight;
  if (slot.y - screen.top > kLowestStart) return slot;
  slot.y = screen.top + screen.height;
  slot.x -= kColumnPitch;
  if (slot.x - screen.left > kLeftmostColumn) return slot;
  return FirstHintSlot(screen);
}

HintPoint HintColumns::Next(ScreenArea screen) {
  if (!next_ || screen != screen_) {
    next_ = FirstHintSlot(screen);
    screen_ = screen;
  }
  return *next_;
}

HintPoint HintColumns::Take(ScreenArea screen) {
  const HintPoint slot = Next(screen);
  next_ = NextHintSlot(slot, screen);
  return slot;
}

HintSlide::Step HintSlide::Tick() {
  baseTop_ -= 10;
  if (top_ > startTop_ - kRise) {
    top_ = baseTop_ - step_;
    step_ += 5;
  }
  return {top_, baseTop_ <= startTop_ - kLifetime};
}
