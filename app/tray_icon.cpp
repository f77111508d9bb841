/*
 * Drives one QSystemTrayIcon from two picture sets: ShowNews picks the set, and the timer steps
 * through it when it holds more than one frame. Clicks reach Clicked by two paths, Qt's activated
 * signal and the X event filter that works under a modal window. A platform signal, where there is
 * one, becomes PresenceChanged.
 */
#include "app/tray_icon.h"

#include <qpa/qplatformnativeinterface.h>

#include <QGuiApplication>
#include <QSystemTrayIcon>

#include "resources/pictures.h"

namespace {
constexpr int kFrameMs = 100;
const char kToolTip[] = "Щёлкните мышкой, чтобы открыть темоскоп";
}  // namespace

TrayIcon::TrayIcon(QMenu* menu, QObject* parent)
    : QObject(parent),
      TrayIcon2(new QSystemTrayIcon(this)),
      ImageList1(TrayAnimationFrames()),
      ImageList2{QuietTrayIcon()} {
  TrayIcon2->setIcon(ImageList2.front());
  TrayIcon2->setToolTip(QString::fromUtf8(kToolTip));
  TrayIcon2->setContextMenu(menu);
  // The activation reason is dropped: each kind counts as a click.
  connect(TrayIcon2, &QSystemTrayIcon::activated, this, &TrayIcon::Clicked);
  underModal = std::make_unique<TrayClicksUnderModal>(this, menu, [this] { emit Clicked(); });
  timer.setInterval(kFrameMs);
  connect(&timer, &QTimer::timeout, this, &TrayIcon::Animate);
  // A panel may start after the program (at login) or quit while it runs. The X11 platform says
  // so; Qt's tray icon does not pass it on.
  QObject* platform = QGuiApplication::platformNativeInterface();
  // Looked up first, as connecting to a signal the platform lacks logs a warning.
  if (platform && platform->metaObject()->indexOfSignal("systemTrayWindowChanged(QScreen*)") >= 0) {
    connect(platform, SIGNAL(systemTrayWindowChanged(QScreen*)), this, SLOT(PlatformTrayChanged()));
  }
}

void TrayIcon::PlatformTrayChanged() {
  emit PresenceChanged(QSystemTrayIcon::isSystemTrayAvailable());
}

void TrayIcon::ShowNews(bool news) {
  const QList<QIcon>* wanted = news ? &ImageList1 : &ImageList2;
  if (wanted == icons) return;
  // An index kept from a longer set could lie past the new one's end.
  frame = 0;
  icons = wanted;
  TrayIcon2->setIcon(icons->front());
  if (icons->size() > 1) {
    timer.start();
  } else {
    timer.stop();
  }
}

void TrayIcon::SetVisible(bool visible) {
  TrayIcon2->setVisible(visible);
  if (!visible) timer.stop();
}

void TrayIcon::ShowTrouble(const QString& text) {
  const QString usual = QString::fromUtf8(kToolTip);
  TrayIcon2->setToolTip(text.isEmpty() ? usual : usual + QLatin1Char('\n') + text);
}

void TrayIcon::Animate() {
  // Wraps at the end: with 4 frames, 3 is followed by 0.
  frame = (frame + 1) % icons->size();
  TrayIcon2->setIcon(icons->at(frame));
}
