// Process entry: the application object, the main window, the message loop.
#include "app/Main.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdlib>
#include <exception>

#include "app/classic_fonts.h"
#include "app/exit_signals.h"
#include "app/qt_translations.h"
#include "settings/keychain_store.h"

namespace {

// Popups must be placed where the program puts them, which a Wayland session refuses; XWayland
// allows it.
void PreferX11() {
  if (std::getenv("DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
    setenv("QT_QPA_PLATFORM", "xcb", 1);
}

}  // namespace

int main(int argc, char** argv) {
  PreferX11();
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setApplicationName(QStringLiteral("Temoscope"));
  MapClassicFonts();
  LoadQtTranslations();
  try {
    KeychainStore passwords;
    TmainWnd mainWnd(passwords);
    if (!mainWnd.Started()) return 0;
    RouteExitSignals([&mainWnd] { mainWnd.N1Click(); });
    // The end of the desktop session ends the program the same way as "Выход".
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &mainWnd, &TmainWnd::N1Click);
    mainWnd.show();
    QApplication::exec();
  } catch (const std::exception& error) {
    QMessageBox::critical(nullptr, QStringLiteral("Ошибка"), QString::fromLocal8Bit(error.what()));
  }
  return 0;
}
