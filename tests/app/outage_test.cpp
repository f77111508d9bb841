// A checker out of reach is shown in the status bar and the tray's tooltip, without a popup and
// without a change to posts.dat, until it answers again.
#include <QRegularExpression>
#include <QStatusBar>
#include <QSystemTrayIcon>

#include "listener/local_servers.h"
#include "tests/app/main_window_fixture.h"
#include "text/fixed_text.h"

namespace {

// Points the checker address at a port where nobody listens, or at a script the server does not
// have, and waits for the status bar to say so. The interval of 1 second lets the next pass come
// soon, so both the outage and its end show within the waits. The tooltip is this usual text, with
// the status text on a second line during an outage.
constexpr char kUsualTip[] = "Щёлкните мышкой, чтобы открыть темоскоп";

class OutageTest : public MainWindowTest {
 protected:
  QString Status() { return Find<QStatusBar>("StatusBar1")->currentMessage(); }
  QString Tip() { return wnd->findChild<QSystemTrayIcon*>()->toolTip(); }
};

TEST_F(OutageTest, IsShownWhileTheCheckerIsDownAndGoneWithItsFirstAnswer) {
  const std::vector<SPostInfo> records = {Record(1, "A", 5, 5), Record(2, "B", 6, 6)};
  WriteSetup(1, [](SSetupData& setup) {
    StoreField(setup.checkerUrl,
               "http://127.0.0.1:" + std::to_string(UnusedPort()) + "/forums/post_test.php");
  });
  WritePosts(records);
  const std::string fileBefore = ReadBytes(dir.File("posts.dat"));
  Open();
  ASSERT_TRUE(QTest::qWaitFor([this] { return !Status().isEmpty(); }, 10000));
  EXPECT_TRUE(Status().contains(
      QRegularExpression("^Чекер не отвечает с \\d\\d:\\d\\d \\(нет соединения\\)$")))
      << Status().toStdString();
  EXPECT_EQ(Tip(), QString(kUsualTip) + "\n" + Status());
  EXPECT_TRUE(wnd->Hints().Stack().Hints().empty()) << "no popup";
  EXPECT_EQ(Cell(0, 3), "5");
  // Waits for saves under way before the file is compared, so that a late write cannot slip past
  // the check.
  wnd->Saves().WaitForSaves();
  EXPECT_EQ(ReadBytes(dir.File("posts.dat")), fileBefore) << "no file change";

  // The address is changed in the live settings, and changed() has to follow to announce it; the
  // window is not restarted.
  StoreField(wnd->Settings().setup.checkerUrl, checker->BaseUrl() + "/forums/post_test.php");
  wnd->Settings().changed();
  ASSERT_TRUE(QTest::qWaitFor([this] { return Status().isEmpty(); }, 10000));
  EXPECT_EQ(Tip(), kUsualTip);
  EXPECT_TRUE(wnd->Hints().Stack().Hints().empty());
}

TEST_F(OutageTest, AnErrorStatusIsNamed) {
  WriteSetup(1, [this](SSetupData& setup) {
    StoreField(setup.checkerUrl, checker->BaseUrl() + "/forums/no_such_script.php");
  });
  WritePosts({Record(1, "A", 5, 5)});
  Open();
  ASSERT_TRUE(QTest::qWaitFor([this] { return !Status().isEmpty(); }, 10000));
  // A server that answers with an error status counts as an outage too.
  EXPECT_TRUE(Status().endsWith("(ответ 404)")) << Status().toStdString();
}

}  // namespace
