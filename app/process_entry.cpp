// Process entry: the application object, the main window, the message loop.
#include <langinfo.h>
#include <sys/stat.h>

#include <QSystemTrayIcon>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "app/Main.h"
#include "app/application.h"
#include "app/classic_fonts.h"
#include "app/command_line.h"
#include "app/exit_path.h"
#include "app/exit_signals.h"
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

// Xlib converts the window's title for the window manager through the C library's character set;
// in a locale that is not UTF-8 (none set at all, say) the Cyrillic title would go out as Latin-1
// garbage. Only the character set changes: numbers, dates and messages keep the user's locale.
void UseUtf8Characters() {
  std::setlocale(LC_ALL, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) return;
  // LC_ALL would override LC_CTYPE; what it set stays set through LANG.
  if (const char* all = std::getenv("LC_ALL"); all && *all) {
    setenv("LANG", all, 1);
    unsetenv("LC_ALL");
  }
  setenv("LC_CTYPE", "C.UTF-8", 1);
  std::setlocale(LC_ALL, "");
}

// With no session bus named, the D-Bus libraries fall back to the standard socket and then start a
// bus of their own through dbus-launch, which outlives the program. Only the standard socket is
// taken; without it the address names no bus, so the credential store is simply unreachable.
void NoSessionBusOfOurOwn() {
  if (std::getenv("DBUS_SESSION_BUS_ADDRESS")) return;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string socket = runtime ? std::string(runtime) + "/bus" : std::string();
  struct stat info {};
  const bool standard =
      !socket.empty() && stat(socket.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
  // A D-Bus address escapes its values; a byte that needs it leaves the bus unnamed too.
  const bool plain = socket.find_first_not_of(
                         "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_/.") ==
                     std::string::npos;
  setenv("DBUS_SESSION_BUS_ADDRESS",
         standard && plain ? ("unix:path=" + socket).c_str() : "unix:path=/dev/null", 1);
}

// Over shared memory (MIT-SHM) Qt's X backing store makes a round trip to the X server before it
// paints again where it painted last, so each second's countdown woke the program three times
// (the window's thread twice, Qt's X reader thread once) instead of once. The windows are small:
// their changed pixels go over the connection at no cost that shows. True when it was set here,
// to be taken back once Qt has read it, so the browser the program starts does not inherit it.
bool NoSharedMemoryPainting() {
  if (std::getenv("QT_XCB_NO_MITSHM")) return false;
  setenv("QT_XCB_NO_MITSHM", "1", 1);
  return true;
}

int Run(TApplication& app, const CommandLine& options) {
  KeychainStore passwords;
  auto startup = std::make_unique<QObject>();
  ExitPath::FollowStartupEnds(app, *startup);
  TmainWnd mainWnd(passwords);
  startup.reset();
  if (!mainWnd.Started()) return 1;
  mainWnd.Exit().FollowProcessEnds(app);
  if (!options.tray || !QSystemTrayIcon::isSystemTrayAvailable()) mainWnd.show();
  const int status = QApplication::exec();
  return app.Failed() ? 1 : status;
}

}  // namespace

int main(int argc, char** argv) {
  if (const auto information = InformationAsked({argv + 1, argv + argc})) {
    std::fputs(information->c_str(), stdout);
    return 0;
  }
  // Before anything else: a signal during a long start must not end the program unsaved.
  CatchExitSignals();
  PreferX11();
  UseUtf8Characters();
  NoSessionBusOfOurOwn();
  const bool sharedMemoryOff = NoSharedMemoryPainting();
  std::unique_ptr<TApplication> app;
  try {
    app = std::make_unique<TApplication>(argc, argv);
    if (sharedMemoryOff) unsetenv("QT_XCB_NO_MITSHM");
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
