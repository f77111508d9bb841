// A tray program runs all day beside everything else: once nothing moves on screen none of its
// timers may be armed (the countdown field's among them, while the window is hidden), so the
// process sleeps until the listener's next pass, and it carries no window the user has not
// opened.
#include <QApplication>
#include <QTimer>

#include "dialogs/Postid_unit.h"
#include "hints/Hint_manager_unit.h"
#include "hints/Hint_unit.h"
#include "settings/Setup_unit.h"
#include "tests/app/main_window_fixture.h"
#include "tests/dialogs/user_input.h"

namespace {

// The armed timers of the window, its tray icon and the popups, named for a failure message.
QStringList ArmedTimers() {
  QStringList armed;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    for (const QTimer* timer : window->findChildren<QTimer*>()) {
      if (timer->isActive()) {
        armed << QStringLiteral("%1: %2 ms").arg(window->objectName()).arg(timer->interval());
      }
    }
  }
  return armed;
}

TEST_F(MainWindowTest, AQuietProgramInTheTrayArmsNoTimerOnceItsPopupHasGone) {
  WriteSetup(300);
  WritePosts({Record(1, "A", 5, 5), Record(2, "B", 6, 6)});
  wnd = std::make_unique<TmainWnd>(passwords);  // never shown, as when started into the tray
  ASSERT_TRUE(wnd->Started());
  WaitForFirstPass();
  ASSERT_FALSE(wnd->isVisible());

  wnd->Hints().Show(kForumUrl, "A", std::nullopt, false, 0);
  ASSERT_EQ(wnd->Hints().Stack().Hints().size(), 1u);
  QWidget* popup = wnd->Hints().Stack().Hints().front();
  EXPECT_TRUE(ArmedTimers().contains("HintWnd: 20 ms")) << "a living popup moves";
  QTest::mouseClick(popup, Qt::RightButton);  // closes it
  ASSERT_TRUE(wnd->Hints().Stack().Hints().empty());

  // What is left may be a single shot about to fire; a repeating timer never lets this pass.
  EXPECT_TRUE(QTest::qWaitFor([] { return ArmedTimers().isEmpty(); }, 3000))
      << [] { return ArmedTimers().join(", ").toStdString(); }();
  EXPECT_FALSE(wnd->TrayAnimating());
}

TEST_F(MainWindowTest, TheDialogsAreMadeWhenFirstOpenedAndKept) {
  WriteSetup(300);
  Open();
  EXPECT_EQ(wnd->findChild<TPostIdWnd*>(), nullptr);
  EXPECT_EQ(wnd->findChild<TSetupWnd*>(), nullptr);

  const auto open = [this](const char* button) {
    RunModal([this] { return wnd->findChild<QDialog*>(); }, [] {}, [&] { Click(button); });
  };
  open("BitBtn3");
  TSetupWnd* settings = wnd->findChild<TSetupWnd*>();
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(wnd->findChild<TPostIdWnd*>(), nullptr);
  open("BitBtn3");
  EXPECT_EQ(wnd->findChildren<TSetupWnd*>(), QList<TSetupWnd*>{settings}) << "made once";
}

}  // namespace
