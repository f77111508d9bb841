#pragma once
// The program's place in the tray: the magnifying glass while all is quiet, the turning sign
// while some post has news, and the menu with "Выход". It follows a tray that appears or goes.
#include <QIcon>
#include <QList>
#include <QObject>
#include <QTimer>
#include <memory>

#include "app/tray_clicks_under_modal.h"

class QMenu;
class QSystemTrayIcon;

class TrayIcon final : public QObject {
  Q_OBJECT

 public:
  TrayIcon(QMenu* menu, QObject* parent);

  // The turning sign or the glass; a running animation is not restarted.
  void ShowNews(bool news);
  void SetVisible(bool visible);
  // A trouble the user should know of (an outage), told in the tooltip under the usual line;
  // empty: none.
  void ShowTrouble(const QString& text);
  bool Animating() const { return icons == &ImageList1; }
  int Frame() const { return frame; }
  bool TimerActive() const { return timer.isActive(); }

 signals:
  void Clicked();
  // A tray appeared or went while the program runs.
  void PresenceChanged(bool present);

 private slots:
  void PlatformTrayChanged();

 private:
  void Animate();

  QSystemTrayIcon* TrayIcon2;
  QList<QIcon> ImageList1;  // the turning sign: some post has news
  QList<QIcon> ImageList2;  // the magnifying glass: all quiet
  const QList<QIcon>* icons = &ImageList2;
  int frame = 0;
  // Runs only while the set moves: a quiet tray program must not wake ten times a second.
  QTimer timer{this};
  // "Выход" stays in reach while a window or question of the program is open.
  std::unique_ptr<TrayClicksUnderModal> underModal;
};
