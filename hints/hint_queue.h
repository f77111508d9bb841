#pragma once
// The popups waiting their turn: one is released to the stack, and the next 250 ms later on a
// timer of the main thread, never in a nested event loop, so the popups of a pass slide up one
// by one and those of a later pass queue behind them.
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "hints/Hint_manager_unit.h"

class HintQueue final : public QObject {
 public:
  HintQueue();

  // As CHintManager::Add, in turn.
  void Show(const std::string& url, const std::string& text, std::optional<uint64_t> postSerial,
            bool clickable, int picture);
  // The exit: what waits is dropped (its records are saved already; showing it would only hold
  // up the end) and nothing more is shown.
  void Stop();
  CHintManager& Stack() { return stack; }

 private:
  void ShowNext();

  struct Pending {
    std::string url, text;
    std::optional<uint64_t> postSerial;
    bool clickable;
    int picture;
  };
  CHintManager stack;
  std::deque<Pending> pending;
  QTimer spacing{this};
  bool stopped = false;
};
