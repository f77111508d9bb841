// Process entry: the application object, the main window, the message loop.
#include "app/Main.h"

#include <QApplication>
#include <QMessageBox>
#include <QSystemTrayIcon>
#include <cstdlib>
#include <exception>
#include <iostream>

#include "app/command_line.h"
#include "app/exit_signals.h"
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
  CommandLine options;
  try {
    options = ReadCommandLine({argv + 1, argv + argc});
    if (!options.folder.empty()) EnterFolder(options.folder);
  } catch (const CommandLineError& error) {
    std::cerr << "temoscope: " << error.what() << "\n" << kCommandLineUsage;
    return 2;
  }
  try {
    KeychainStore passwords;
    TmainWnd mainWnd(passwords);
    if (!mainWnd.Started()) return 0;
    RouteExitSignals([&mainWnd] { mainWnd.N1Click(); });
    // The end of the desktop session ends the program the same way as "Выход".
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &mainWnd, &TmainWnd::N1Click);
    if (!options.tray || !QSystemTrayIcon::isSystemTrayAvailable()) mainWnd.show();
    QApplication::exec();
  } catch (const std::exception& error) {
    QMessageBox::critical(nullptr, QStringLiteral("Ошибка"), QString::fromLocal8Bit(error.what()));
  }
  return 0;
}
