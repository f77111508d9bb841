#include "app/tray_clicks_under_modal.h"

#include <xcb/xcb.h>

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

constexpr uint32_t kRightButton = 3;

// Qt takes the mouse through XInput 2, whose presses come as generic events. Its header is not
// installed here; these are the fixed first bytes of the protocol's device event.
struct XiDeviceEvent {
  uint8_t response_type;
  uint8_t extension;
  uint16_t sequence;
  uint32_t length;
  uint16_t event_type;
  uint16_t device;
  uint32_t time;
  uint32_t detail;  // the button
  uint32_t root;
  uint32_t event;  // the window
};
constexpr uint16_t kXiButtonPress = 4;

// Whether `window` is the X window of a tray icon (Qt's own XEmbed widget). A widget without a
// native window yet is not asked for one.
bool IsTrayIconWindow(xcb_window_t window) {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->inherits("QSystemTrayIconSys") && widget->internalWinId() == window) return true;
  }
  return false;
}

// The button pressed on a tray icon, or 0 when `event` is no such press.
uint32_t TrayButtonPress(const xcb_generic_event_t& event) {
  const uint8_t type = event.response_type & ~0x80;
  if (type == XCB_BUTTON_PRESS) {
    const auto& press = reinterpret_cast<const xcb_button_press_event_t&>(event);
    return IsTrayIconWindow(press.event) ? press.detail : 0;
  }
  if (type == XCB_GE_GENERIC) {
    const auto& device = reinterpret_cast<const XiDeviceEvent&>(event);
    if (device.event_type == kXiButtonPress && IsTrayIconWindow(device.event)) {
      return device.detail;
    }
  }
  return 0;
}

}  // namespace

TrayClicksUnderModal::TrayClicksUnderModal(QObject* owner, QMenu* menu,
                                           std::function<void()> clicked)
    : owner(owner), menu(menu), clicked(std::move(clicked)) {
  QCoreApplication::instance()->installNativeEventFilter(this);
}

TrayClicksUnderModal::~TrayClicksUnderModal() {
  QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool TrayClicksUnderModal::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (eventType != "xcb_generic_event_t" || !QApplication::activeModalWidget()) return false;
  const uint32_t button = TrayButtonPress(*static_cast<const xcb_generic_event_t*>(message));
  if (button == 0) return false;
  // Acted on once the X event is handled: the menu grabs the pointer.
  QTimer::singleShot(
      0, owner, [menu = QPointer<QMenu>(menu), right = button == kRightButton, clicked = clicked] {
        clicked();
        if (right && menu) menu->popup(QCursor::pos());
      });
  return true;
}
