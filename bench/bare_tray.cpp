// The floor of the memory and wake-up figures: a bare Qt window showing one line of text, and a
// tray icon. The text is there because any window a user reads loads the fonts and the shaping
// libraries; without it the floor would leave out what every program with a window carries.
// Like the program, it shows its window unless it is started with --tray and a tray is there.
#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  // Placed on X like the program itself, so both are measured on the same platform.
  if (std::getenv("DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
    setenv("QT_QPA_PLATFORM", "xcb", 1);
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  const bool trayOnly = argc > 1 && std::strcmp(argv[1], "--tray") == 0;
  QLabel window(QStringLiteral("Темоскоп: список пуст"));
  window.setWindowTitle(QStringLiteral("bare tray"));
  window.resize(848, 500);
  QPixmap picture(16, 16);
  picture.fill(Qt::darkGreen);
  QSystemTrayIcon tray{QIcon(picture)};
  tray.show();
  if (!trayOnly || !QSystemTrayIcon::isSystemTrayAvailable()) window.show();
  return QApplication::exec();
}
