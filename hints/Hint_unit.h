#pragma once
// One notification popup: a coloured picture with a message that slides up from below the
// screen's bottom edge, rests about ten seconds and closes itself. A click of any mouse button on
// it closes it at once; the left button on a clickable popup also marks its post seen and opens the
// topic. It never takes the keyboard focus from what the user is doing.
#include <QFont>
#include <QWidget>
#include <cstdint>
#include <optional>
#include <string>

#include "hints/hint_layout.h"

class QTimer;

class THintWnd final : public QWidget {
  Q_OBJECT

 public:
  THintWnd();

  // Called once, by the hint stack, right after creation. `url` and `text` are Windows-1251.
  // The post is kept by its serial only: the user may remove it while the popup is open.
  void Start(int left, int top, const std::string& url, const std::string& text,
             std::optional<uint64_t> postSerial, bool clickable, int picture);

  // Handlers: the animation timer's tick, and the release of a mouse button pressed on the popup.
  void Timer1Timer();
  void Memo1MouseUp(Qt::MouseButton button);

  QTimer* const Timer1;

 signals:
  // The popup is done and hidden: its stack takes it away.
  void Closed();
  // A left click on a clickable popup of a post.
  void Viewed(uint64_t postSerial);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void FormPaint();

  HintSlide slide{0};
  std::string url;
  bool clickable = false;
  std::string text;
  QFont textFont;
  std::optional<uint64_t> postSerial;
  HintPoint startPos;
  int picture = 0;
  // A release is a click only after a press of the same button here: the release that follows
  // a click which closed another popup above this one is not meant for this one.
  Qt::MouseButtons pressed;
};
