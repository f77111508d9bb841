// Popups on a desktop whose primary screen does not start at (0, 0): a 1024 × 768 primary screen
// at (1280, 200), right of and lower than a 1280 × 1024 one. Qt's offscreen platform reads the
// screens from the file named in the platform argument before main() creates the QApplication,
// and makes the screen whose name sorts first the primary one.
#include <QByteArray>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include "tests/hints/hint_fixture.h"

namespace {

[[maybe_unused]] const bool kScreensChosen =
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=" TEMOSCOPE_SOURCE_DIR
                                          "/tests/hints/screen_right_of_another.json"));

TEST(OffsetScreenTest, PopupsStartAndRestInThePrimaryScreensLowerRightCorner) {
  const QRect primary(1280, 200, 1024, 768);
  ASSERT_EQ(QGuiApplication::primaryScreen()->geometry(), primary);
  ASSERT_EQ(QGuiApplication::screens().size(), 2);

  CHintManager HintStack;
  HintStack.Add("", "first", std::nullopt, false, 0);
  HintStack.Add("", "second", std::nullopt, false, 0);
  const THintWnd* first = HintStack.Hints().front();
  EXPECT_EQ(first->pos(), QPoint(1280 + 761, 200 + 768));
  EXPECT_EQ(HintStack.Hints().back()->pos(), QPoint(1280 + 761, 200 + 620));
  ASSERT_TRUE(QTest::qWaitFor([first] { return first->y() == 200 + 768 - 190; }, 5000));
  EXPECT_TRUE(primary.contains(first->geometry())) << "the popup rests off the primary screen";

  while (!HintStack.Hints().empty()) HintStack.Remove(HintStack.Hints().front());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
