#pragma once
// The countdown field, drawn from the time the next pass is due: once a second while its window
// is shown and never while it is hidden or minimised, so a program in the tray wakes for nothing
// between passes.
#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>

class QLineEdit;
class QWidget;

class CountdownField final : public QObject {
 public:
  using Clock = std::chrono::steady_clock;

  // `shownAgain` runs when the window comes into sight: the time told while nobody looked may
  // be stale, so the owner has it told afresh.
  CountdownField(QLineEdit& field, QWidget& window, std::function<void()> shownAgain);

  // Draws at once: the hand-over that brings the time has woken the window anyway.
  void SetDue(Clock::time_point due);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FollowWindow();
  void Draw();

  QLineEdit& field;
  QWidget& window;
  const std::function<void()> shownAgain;
  QTimer tick{this};
  Clock::time_point due;
  bool known = false;  // no pass has ended yet: the field stays empty
  bool shown = false;
};
