#pragma once
// The hint stack: creates a popup for every change event, decides where it starts (columns that
// grow upwards from the lower-right corner of the primary screen and fill from right to left),
// and keeps the popups that are open until each reports that it is done.
#include <cstdint>
#include <functional>
#include <list>
#include <optional>
#include <string>

#include "hints/hint_layout.h"

class THintWnd;

using hint_list = std::list<THintWnd*>;

class CHintManager final {
 public:
  // Shows a popup at the next slot. `url` and `text` are Windows-1251; `picture` is the
  // PostEventKind whose background it shows.
  void Add(const std::string& url, const std::string& text, std::optional<uint64_t> postSerial,
           bool clickable, int picture);
  // Called by a popup that is done: it is hidden at once and destroyed once its own handler has
  // returned. The next popup starts at the first slot again.
  void Remove(THintWnd* wnd);

  // The main window marks the post seen when its popup is left-clicked.
  void SetViewedHandler(std::function<void(uint64_t postSerial)> handler);
  void ReportViewed(uint64_t postSerial) const;

  const hint_list& Hints() const { return hints; }
  // Where the next popup will start.
  HintPoint Next();

 private:
  hint_list hints;  // oldest first; the stack owns these popups
  // Counted from the screen when first needed: no screen exists before the QApplication.
  HintColumns columns;
  std::function<void(uint64_t postSerial)> viewedHandler;
};

// The one stack of the program. At program end it leaves open popups alone: they go with the
// process.
extern CHintManager HintStack;
