#pragma once
// While a window or question of the program is open, Qt blocks the input of every other window
// of the program, and so the clicks on an XEmbed tray icon: its menu, and with it "Выход", could
// not be reached. This filter lets the tray icon's button presses through as the icon itself
// takes them without a modal: the right button opens the menu, and every button is a click.
#include <QAbstractNativeEventFilter>
#include <functional>

class QMenu;
class QObject;

class TrayClicksUnderModal final : public QAbstractNativeEventFilter {
 public:
  // `clicked` runs in `owner`'s life only.
  TrayClicksUnderModal(QObject* owner, QMenu* menu, std::function<void()> clicked);
  ~TrayClicksUnderModal() override;
  TrayClicksUnderModal(const TrayClicksUnderModal&) = delete;
  TrayClicksUnderModal& operator=(const TrayClicksUnderModal&) = delete;

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 private:
  QObject* owner;
  QMenu* menu;
  std::function<void()> clicked;
};
