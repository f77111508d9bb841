// Between two passes the listener sleeps once, until the next is due; what the user does that
// concerns the next pass ends that sleep at once. The countdown field is drawn by the window, only
// while it is shown.
#include <QTableWidget>

#include "settings/Setup_unit.h"
#include "tests/app/main_window_fixture.h"
#include "tests/dialogs/user_input.h"

namespace {

enum class Wake { kCheckNow, kShorterInterval, kLongerInterval, kShown };

struct WakeCase {
  const char* name;
  Wake wake;
  size_t requests;  // the checker's requests once the listener has acted on the wake-up
};

class LongWaitTest : public MainWindowTest, public testing::WithParamInterface<WakeCase> {
 protected:
  void SetInterval(const char* seconds) {
    RunModal([this] { return Find<TSetupWnd>("SetupWnd"); },
             [this, seconds] {
               auto* settings = Find<TSetupWnd>("SetupWnd");
               settings->findChild<QTableWidget*>()->item(10, 1)->setText(seconds);
               QTest::mouseClick(settings->findChild<QPushButton*>("BitBtn3"), Qt::LeftButton);
             },
             [this] { Click("BitBtn3"); });
  }

  // Waits until the listener has gone to sleep after its first pass.
  void WaitForTheLongWait() {
    WaitForFirstPass();
    ASSERT_TRUE(QTest::qWaitFor([this] { return wnd->ListenerWaits() == 1; }, 5000));
  }
};

TEST_P(LongWaitTest, EndsAtOnce) {
  const WakeCase& c = GetParam();
  WriteSetup(300);
  WritePosts({Record(123, "T", 5, 5)});
  if (c.wake == Wake::kShown) {
    wnd = std::make_unique<TmainWnd>(passwords);  // hidden, as when started into the tray
    ASSERT_TRUE(wnd->Started());
  } else {
    Open();
  }
  WaitForTheLongWait();
  ASSERT_EQ(checker->RequestCount(), 1u);

  switch (c.wake) {
    case Wake::kCheckNow:
      Click("BitBtn4");
      break;
    case Wake::kShorterInterval:
      QTest::qWait(1100);  // the pass that ended is more than the new interval ago
      SetInterval("1");
      break;
    case Wake::kLongerInterval:
      SetInterval("600");
      break;
    case Wake::kShown:
      wnd->show();
      break;
  }
  // A wait that only ended at its due time would keep this at 1 for minutes.
  EXPECT_TRUE(QTest::qWaitFor([this] { return wnd->ListenerWaits() >= 2; }, 2000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return checker->RequestCount() >= c.requests; }, 2000));
  if (c.requests == 1) {
    EXPECT_EQ(checker->RequestCount(), 1u) << "no pass before its time";
  }
}

INSTANTIATE_TEST_SUITE_P(Window, LongWaitTest,
                         testing::Values(WakeCase{"CheckNow", Wake::kCheckNow, 2},
                                         WakeCase{"ShorterInterval", Wake::kShorterInterval, 2},
                                         WakeCase{"LongerInterval", Wake::kLongerInterval, 1},
                                         WakeCase{"Shown", Wake::kShown, 1}),
                         [](const testing::TestParamInfo<WakeCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(LongWaitTest, AHiddenWindowLeavesTheListenerAsleepAndTheCountdownStill) {
  WriteSetup(300);
  WritePosts({Record(123, "T", 5, 5)});
  Open();
  WaitForTheLongWait();
  const QString first = Countdown();
  ASSERT_TRUE(QTest::qWaitFor([&] { return Countdown() != first; }, 2500))
      << "shown, the field counts down: " << first.toStdString();

  wnd->hide();
  const QString hidden = Countdown();
  QTest::qWait(2500);  // long enough for any once-a-second step to show
  EXPECT_EQ(Countdown(), hidden);
  EXPECT_EQ(wnd->ListenerWaits(), 1) << "no wake-up between passes";

  wnd->show();
  EXPECT_NE(Countdown(), hidden) << "drawn again at once from the time the pass is due";
}

}  // namespace
