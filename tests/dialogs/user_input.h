#pragma once
// What a user does to a modal window in the widget tests: typing any text, and acting while the
// window's own event loop runs.
#include <gtest/gtest.h>

#include <QDialog>
#include <QTest>
#include <QTimer>
#include <functional>

// QTest::keyClicks knows only ASCII keys; other characters arrive as text-only key presses, the
// way an input method delivers them.
inline void TypeText(QWidget* widget, const QString& text) {
  for (const QChar ch : text) {
    if (ch.unicode() < 0x80) {
      QTest::keyClicks(widget, QString(ch));
    } else {
      QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
  }
}

// Calls `run`, which opens a window modally, and lets `user` act once the window is on screen;
// `find` gives the window then, so one that `run` makes on first use is found too. Whatever
// `user` leaves open is closed with the close box, so a failed check cannot hang.
template <typename Run>
auto RunModal(const std::function<QDialog*()>& find, const std::function<void()>& user, Run&& run) {
  QTimer::singleShot(0, [find, user] {
    QDialog* window = find();
    ASSERT_NE(window, nullptr) << "no window opened";
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    user();
    if (window->isVisible()) window->close();
  });
  return run();
}

template <typename Run>
auto RunModal(QDialog& window, const std::function<void()>& user, Run&& run) {
  return RunModal([&window] { return &window; }, user, std::forward<Run>(run));
}
