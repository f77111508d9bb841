#include "hints/Hint_unit.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include "desktop/desktop_calls.h"
#include "hints/Hint_manager_unit.h"
#include "resources/pictures.h"
#include "text/cp1251.h"

namespace {

constexpr int kTickMs = 20;
constexpr int kTextMargin = 15;

}  // namespace

THintWnd::THintWnd()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus),
      Timer1(new QTimer(this)) {
  setObjectName(QStringLiteral("HintWnd"));
  setWindowTitle(QStringLiteral("HintWnd"));
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  setFixedSize(kHintWidth, kHintHeight);

  Timer1->setInterval(kTickMs);
  connect(Timer1, &QTimer::timeout, this, &THintWnd::Timer1Timer);

  // Tahoma is rarely installed here: the program maps it to a face of the same widths, and the
  // hint lets fontconfig pick a sans face where even that is missing.
  textFont = QFont(QStringLiteral("Tahoma"), 8);
  textFont.setStyleHint(QFont::SansSerif);
}

void THintWnd::Start(int left, int top, const std::string& url, const std::string& text,
                     std::optional<uint64_t> postSerial, bool clickable, int picture) {
  this->picture = picture;
  startPos = {left, top};
  this->postSerial = postSerial;
  move(left, top);
  slide = HintSlide(top);
  this->text = text;
  this->url = url;
  this->clickable = clickable;
  show();
  Timer1->start();
}

void THintWnd::Timer1Timer() {
  const int32_t before = slide.top();
  const HintSlide::Step step = slide.Tick();
  if (step.top != before) move(startPos.x, step.top);
  if (!step.close) return;
  Timer1->stop();
  hide();
  emit Closed();
}

void THintWnd::Memo1MouseUp(Qt::MouseButton button) {
  Timer1->stop();
  hide();
  if (button == Qt::LeftButton && clickable) {
    if (postSerial) emit Viewed(*postSerial);
    OpenAddress(url);
  }
  emit Closed();
}

void THintWnd::paintEvent(QPaintEvent*) {
  FormPaint();
}

void THintWnd::mousePressEvent(QMouseEvent* event) {
  pressed |= event->button();
}

void THintWnd::mouseReleaseEvent(QMouseEvent* event) {
  if (!pressed.testFlag(event->button())) return;
  Memo1MouseUp(event->button());
}

void THintWnd::FormPaint() {
  QPainter painter(this);
  const QPixmap background = PopupBackground(picture);
  if (background.isNull()) {
    painter.fillRect(rect(), palette().button());
  } else {
    painter.drawPixmap(0, 0, background);
  }

  // The message is plain text: "&" and markup from a topic's title show as they are. What does
  // not fit the rectangle is cut at its edge (drawText clips to it).
  const QRect textRect = rect().adjusted(kTextMargin, kTextMargin, -kTextMargin, -kTextMargin);
  painter.setFont(textFont);
  painter.setPen(Qt::black);
  painter.drawText(textRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                   QString::fromStdString(Cp1251ToUtf8(text)));
}
