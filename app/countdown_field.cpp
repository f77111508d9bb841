#include "app/countdown_field.h"

#include <QLineEdit>

#include "listener/post_events.h"
#include "text/cp1251_qt.h"

CountdownField::CountdownField(QLineEdit& field, QObject* parent) : QObject(parent), field(field) {
  tick.setSingleShot(true);
  // A coarse timer may fire early and find the same second: a wake-up that draws nothing.
  tick.setTimerType(Qt::PreciseTimer);
  connect(&tick, &QTimer::timeout, this, &CountdownField::Draw);
}

void CountdownField::SetDue(Clock::time_point when) {
  due = when;
  known = true;
  Draw();
}

void CountdownField::SetShown(bool nowShown) {
  shown = nowShown;
  if (shown && known) {
    Draw();
  } else {
    tick.stop();
  }
}

void CountdownField::Draw() {
  const Clock::duration left = due - Clock::now();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
  field.setText(Cp1251ToQString(CountdownText(static_cast<int32_t>(seconds.count()))));
  field.setCursorPosition(0);  // a text too long shows its start
  // Once the pass is due the checking text stands until the listener tells the next time.
  if (!shown || seconds.count() <= 0) {
    tick.stop();
    return;
  }
  // The next draw falls just after the shown second has run out.
  const auto untilNext = std::chrono::duration_cast<std::chrono::milliseconds>(left - seconds);
  tick.start(untilNext + std::chrono::milliseconds(1));
}
