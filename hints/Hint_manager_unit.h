#pragma once
// The hint stack: creates a popup for every change event, decides where it starts (columns that
// grow upwards from the lower-right corner of the primary screen and fill from right to left),
// and keeps the popups that are open until each reports that it is done.
#include <QObject>
#include <cstdint>
#include <list>
#include <optional>
#include <string>

#include "hints/hint_layout.h"

class THintWnd;

using hint_list = std::list<THintWnd*>;

class CHintManager final : public QObject {
  Q_OBJECT

 public:
  CHintManager() = default;
  // The popups still open go with the stack.
  ~CHintManager() override;

  // Shows a popup at the next slot. `url` and `text` are Windows-1251; `picture` 0 blue,
  // 1 yellow, 2 red.
  void Add(const std::string& url, const std::string& text, std::optional<uint64_t> postSerial,
           bool clickable, int picture);
  // Called by a popup that is done: it is hidden at once and destroyed once its own handler has
  // returned. The next popup starts at the first slot again.
  void Remove(THintWnd* wnd);

  const hint_list& Hints() const { return hints; }
  // Where the next popup will start.
  HintPoint Next();

 signals:
  // A clickable popup of this post was left-clicked: the main window marks the post seen.
  void Viewed(uint64_t postSerial);

 private:
  hint_list hints;  // oldest first; the stack owns these popups
  // Counted from the screen when first needed: no screen exists before the QApplication.
  HintColumns columns;
};
