// Process entry: the application object, the main window, the message loop.
#include <QSystemTrayIcon>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

#include "app/Main.h"
#include "app/application.h"
#include "app/classic_fonts.h"
#include "app/command_line.h"
#include "app/exit_signals.h"
#include "app/process_ends.h"
#include "app/qt_translations.h"
#include "desktop/desktop_calls.h"
#include "settings/keychain_store.h"

namespace {

// Popups must be placed where the program puts them, which a Wayland session refuses; XWayland
// allows it.
void PreferX11() {
  if (std::getenv("DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
    setenv("QT_QPA_PLATFORM", "xcb", 1);
}

int Run(TApplication& app, const CommandLine& options) {
  KeychainStore passwords;
  auto startup = std::make_unique<QObject>();
  RouteStartupEnds(app, *startup);
  TmainWnd mainWnd(passwords);
  startup.reset();
  if (!mainWnd.Started()) return 1;
  RouteProcessEnds(app, mainWnd);
  if (!options.tray || !QSystemTrayIcon::isSystemTrayAvailable()) mainWnd.show();
  const int status = QApplication::exec();
  return app.Failed() ? 1 : status;
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything else: a signal during a long start must not end the program unsaved.
  CatchExitSignals();
  PreferX11();
  std::unique_ptr<TApplication> app;
  try {
    app = std::make_unique<TApplication>(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setApplicationName(QStringLiteral("Temoscope"));
    MapClassicFonts();
    LoadQtTranslations();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "temoscope: %s\n", error.what());
    return 1;
  }
  CommandLine options;
  try {
    options = ReadCommandLine({argv + 1, argv + argc});
    if (!options.folder.empty()) EnterFolder(options.folder);
  } catch (const CommandLineError& error) {
    std::fprintf(stderr, "temoscope: %s\n%s", error.what(), kCommandLineUsage);
    return 2;
  }
  try {
    return Run(*app, options);
  } catch (const std::exception& error) {
    // The window is gone by now, its posts saved.
    ShowError(QString::fromLocal8Bit(error.what()));
  }
  return 1;
}
