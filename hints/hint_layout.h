#pragma once
// Where notification popups start and how each one slides up and lives: pure arithmetic, so the
// layout can be checked for any screen without a display.
#include <cstdint>
#include <optional>

#include "resources/popup_size.h"

struct HintPoint {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const HintPoint&) const = default;
};

// A screen's place on the desktop. A screen beside or above another one starts away from (0, 0),
// and its popups must stay on it.
struct ScreenArea {
  int32_t width = 0;
  int32_t height = 0;
  int32_t left = 0;
  int32_t top = 0;
  bool operator==(const ScreenArea&) const = default;
};

// The lower-right slot: its top lies on the screen's bottom edge, so the popup slides into view.
HintPoint FirstHintSlot(ScreenArea screen);

// The slot after `slot`: one popup height higher in the same column, or the bottom of the next
// column to the left, or the first slot again when the columns run out. `screen` is used only
// where a new column or the first slot needs it, so a resolution change shows up there.
HintPoint NextHintSlot(HintPoint slot, ScreenArea screen);

// Where the next popup starts, counted on the screen it was counted for: once the screen is
// another (one added beside it or removed, a new resolution), the popups start again at its
// first slot instead of going on from a corner that is no longer there.
class HintColumns final {
 public:
  HintPoint Next(ScreenArea screen);
  // The slot for a new popup; the one after it becomes the next.
  HintPoint Take(ScreenArea screen);
  // The next popup takes the first slot again.
  void Restart() { next_.reset(); }

 private:
  std::optional<HintPoint> next_;
  ScreenArea screen_;
};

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
