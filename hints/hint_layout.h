#pragma once
// Where notification popups start and how each one slides up and lives: pure arithmetic, so the
// layout can be checked for any screen without a display.
#include <cstdint>

// A popup's size in pixels; every popup has it.
inline constexpr int32_t kHintWidth = 260;
inline constexpr int32_t kHintHeight = 148;

struct HintPoint {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const HintPoint&) const = default;
};

struct ScreenSize {
  int32_t width = 0;
  int32_t height = 0;
};

// The lower-right slot: its top lies on the screen's bottom edge, so the popup slides into view.
HintPoint FirstHintSlot(ScreenSize screen);

// The slot after `slot`: one popup height higher in the same column, or the bottom of the next
// column to the left, or the first slot again when the columns run out. `screen` is used only
// where a new column or the first slot needs it, so a resolution change shows up there.
HintPoint NextHintSlot(HintPoint slot, ScreenSize screen);

// One popup's slide and lifetime, counted in timer ticks (not in measured time): it rises on
// ticks 1 to 13 to 190 pixels above its start, rests there, and asks to close on tick 515.
class HintSlide final {
 public:
  explicit HintSlide(int32_t startTop) : startTop_(startTop), baseTop_(startTop), top_(startTop) {}

  struct Step {
    int32_t top;
    bool close;
  };
  Step Tick();

  int32_t top() const { return top_; }

 private:
  int32_t startTop_;
  int32_t baseTop_;  // lowered by 10 every tick; both the slide's base and the lifetime counter
  int32_t top_;
  int32_t step_ = 0;  // the extra rise, growing by 5 on every moving tick
};
