#include "app/countdown_field.h"

#include <QEvent>
#include <QLineEdit>
#include <QPalette>
#include <QWidget>
#include <utility>

#include "listener/post_events.h"
#include "text/cp1251_qt.h"

CountdownField::CountdownField(QLineEdit& field, QWidget& window, std::function<void()> shownAgain)
    : QObject(&window), field(field), window(window), shownAgain(std::move(shownAgain)) {
  // Black on white although the field is disabled, so it never takes a click.
  QPalette colours = field.palette();
  colours.setColor(QPalette::Base, Qt::white);
  colours.setColor(QPalette::Text, Qt::black);
  field.setPalette(colours);
  tick.setSingleShot(true);
  // A coarse timer may fire early and find the same second: a wake-up that draws nothing.
  tick.setTimerType(Qt::PreciseTimer);
  connect(&tick, &QTimer::timeout, this, &CountdownField::Draw);
  window.installEventFilter(this);
}

void CountdownField::SetDue(Clock::time_point when) {
  due = when;
  known = true;
  Draw();
}

bool CountdownField::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (watched == &window &&
      (type == QEvent::Show || type == QEvent::Hide || type == QEvent::WindowStateChange)) {
    FollowWindow();
  }
  return QObject::eventFilter(watched, event);
}

void CountdownField::FollowWindow() {
  const bool nowShown = window.isVisible() && !window.isMinimized();
  if (nowShown == shown) return;
  shown = nowShown;
  if (shown && known) {
    Draw();
  } else {
    tick.stop();
  }
  if (shown) shownAgain();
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
