// The popup tests place popups on a 1024 × 768 screen, one whose slots are known by heart. Qt's
// offscreen platform reads its screens from a file named in the platform argument; this runs
// before main() creates the QApplication.
#include <QByteArray>
#include <QtGlobal>

namespace {

[[maybe_unused]] const bool kScreenChosen = qputenv(
    "QT_QPA_PLATFORM",
    QByteArray("offscreen:configfile=" TEMOSCOPE_SOURCE_DIR "/tests/hints/screen_1024x768.json"));

}  // namespace
