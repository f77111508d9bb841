// How the process ends when it is told to from outside, or when a handler fails: the error box,
// the one exit path, the posts saved, and the event loop ended with the right status. Runs under
// the program's own application object.
#include <QStatusBar>
#include <csignal>
#include <filesystem>
#include <stdexcept>

#include "app/application.h"
#include "desktop/desktop_calls.h"
#include "tests/app/main_window_fixture.h"

namespace {

const std::vector<SPostInfo> kRecords = {Record(1, "A", 5, 5), Record(2, "B", 6, 6)};

// posts.dat cannot be replaced while a folder stands in its place.
void BlockPostsFile(const TempDir& dir) {
  std::filesystem::remove(dir.File("posts.dat"));
  std::filesystem::create_directory(dir.File("posts.dat"));
}

class ProcessEndTest : public MainWindowTest {
 protected:
  TApplication& App() { return *static_cast<TApplication*>(QCoreApplication::instance()); }

  // The window of two posts whose posts.dat cannot be written any more; its status bar.
  QStatusBar* OpenWithThePostsFileBlocked() {
    WriteSetup(300);
    WritePosts(kRecords);
    Open();
    BlockPostsFile(dir);
    return Find<QStatusBar>("StatusBar1");
  }

  // Opens the window as the process entry does and runs the event loop until it ends.
  int RunUntilEnd(const std::function<void()>& meanwhile) {
    WriteSetup(300);
    WritePosts(kRecords);
    Open();
    wnd->Exit().FollowProcessEnds(App());
    QTimer::singleShot(0, wnd.get(), meanwhile);
    QTimer::singleShot(30000, wnd.get(), [] {
      ADD_FAILURE() << "no end within 30 s";
      QCoreApplication::exit(99);
    });
    return QApplication::exec();
  }
};

TEST_F(ProcessEndTest, AnExceptionInAHandlerShowsTheErrorBoxSavesAndEnds) {
  const int status = RunUntilEnd([this] {
    SelectRow(1);
    Click("BitBtn5");  // a change that only the exit saves
    QTimer::singleShot(0, [] { throw std::runtime_error("сбой обработчика"); });
  });
  EXPECT_EQ(status, 0) << "the exit path itself went well";
  EXPECT_TRUE(App().Failed()) << "so the process ends with a failure status";
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, "сбой обработчика");
  EXPECT_EQ(messages[0].caption, "Ошибка");
  EXPECT_EQ(messages[0].icon, QMessageBox::Critical);
  std::vector<SPostInfo> expected = kRecords;
  expected[1].ownExpected = 1;
  EXPECT_TRUE(FileHolds(expected));
}

TEST_F(ProcessEndTest, SigtermSavesAndEnds) {
  const int status = RunUntilEnd([this] {
    SelectRow(0);
    Click("BitBtn5");
    std::raise(SIGTERM);
  });
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(messages.empty());
  std::vector<SPostInfo> expected = kRecords;
  expected[0].ownExpected = 1;
  EXPECT_TRUE(FileHolds(expected));
}

TEST_F(ProcessEndTest, AFailedSaveAtASignalEndsWithoutAskingAndWithAFailureStatus) {
  const int status = RunUntilEnd([this] {
    BlockPostsFile(dir);
    std::raise(SIGTERM);
  });
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(messages.empty()) << "nobody waits for an answer at a signal";
}

struct ExitSaveCase {
  const char* name;
  QMessageBox::StandardButton answer;
  int status;
};

class FailedSaveAtExitTest : public ProcessEndTest,
                             public testing::WithParamInterface<ExitSaveCase> {};

TEST_P(FailedSaveAtExitTest, AsksWhetherToTryAgain) {
  SetMessageFunction([this](const QString& text, const QString& caption, QMessageBox::Icon icon,
                            QMessageBox::StandardButtons buttons) {
    messages.push_back({text, caption, icon, buttons});
    std::filesystem::remove(dir.File("posts.dat"));  // the user made room meanwhile
    return GetParam().answer;
  });
  const int status = RunUntilEnd([this] {
    BlockPostsFile(dir);
    wnd->N1Click();
  });
  EXPECT_EQ(status, GetParam().status);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, "Ошибка записи на диск");
  EXPECT_EQ(messages[0].caption, "Ошибка");
  EXPECT_EQ(messages[0].buttons, QMessageBox::Retry | QMessageBox::Cancel);
  EXPECT_EQ(FileHolds(kRecords), GetParam().answer == QMessageBox::Retry);
}

INSTANTIATE_TEST_SUITE_P(
    Exit, FailedSaveAtExitTest,
    testing::Values(ExitSaveCase{"RetrySaves", QMessageBox::Retry, 0},
                    ExitSaveCase{"CancelEndsWithAFailureStatus", QMessageBox::Cancel, 1}),
    [](const testing::TestParamInfo<ExitSaveCase>& info) { return std::string(info.param.name); });

// A save that fails during the run is told in the status bar until a later save succeeds.
TEST_F(ProcessEndTest, AFailedSaveIsToldInTheStatusBarUntilASaveSucceeds) {
  QStatusBar* status = OpenWithThePostsFileBlocked();
  wnd->Saves().SavePosts();
  wnd->Saves().WaitForSaves();
  EXPECT_TRUE(status->currentMessage().contains("не сохранён"))
      << status->currentMessage().toStdString();
  EXPECT_TRUE(wnd->Saves().RetryPending());
  std::filesystem::remove(dir.File("posts.dat"));
  wnd->Saves().SavePosts();
  wnd->Saves().WaitForSaves();
  EXPECT_TRUE(status->currentMessage().isEmpty());
  EXPECT_FALSE(wnd->Saves().RetryPending());
  EXPECT_TRUE(FileHolds(kRecords));
}

// The writer tells the window of a failure by itself, without anyone waiting for it.
TEST_F(ProcessEndTest, AFailedSaveReachesTheStatusBarWithoutAWait) {
  QStatusBar* status = OpenWithThePostsFileBlocked();
  wnd->Saves().SavePosts();
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return status->currentMessage().contains("не сохранён"); }, 10000));
  EXPECT_TRUE(wnd->Saves().RetryPending());
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("posts.dat")));
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  TApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
