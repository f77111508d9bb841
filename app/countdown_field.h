#pragma once
// The countdown field, drawn from the time the next pass is due: once a second while the window
// is shown and never while it is hidden, so a program in the tray wakes for nothing between
// passes.
#include <QObject>
#include <QTimer>
#include <chrono>

class QLineEdit;

class CountdownField final : public QObject {
 public:
  using Clock = std::chrono::steady_clock;

  CountdownField(QLineEdit& field, QObject* parent);

  // Draws at once: the hand-over that brings the time has woken the window anyway.
  void SetDue(Clock::time_point due);
  void SetShown(bool shown);
  bool Shown() const { return shown; }

 private:
  void Draw();

  QLineEdit& field;
  QTimer tick{this};
  Clock::time_point due;
  bool known = false;  // no pass has ended yet: the field stays empty
  bool shown = false;
};
