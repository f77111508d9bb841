// An exit request while a dialog, a message or a request of the add command is open: the open
// thing ends as cancelled, then the one exit path runs in the main loop and saves the posts.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QStatusBar>
#include <QTableWidget>
#include <atomic>
#include <cstring>

#include "core/file_size_limit.h"
#include "desktop/desktop_calls.h"
#include "dialogs/Postid_unit.h"
#include "dialogs/user_input.h"
#include "hints/Hint_manager_unit.h"
#include "listener/local_servers.h"
#include "settings/Setup_unit.h"
#include "tests/app/main_window_fixture.h"
#include "text/fixed_text.h"

namespace {

using Cause = ExitPath::Cause;

const std::vector<SPostInfo> kRecords = {Record(1, "A", 5, 5), Record(2, "B", 6, 6),
                                         Record(3, "C", 7, 7), Record(4, "D", 8, 8)};

class ExitTest : public MainWindowTest {
 protected:
  // Runs `open` as the program's main loop would, then `whileOpen` once `isOpen` holds, and
  // returns when the window has finished its exit (or after a time that only a hang reaches).
  void RunMainLoop(const std::function<void()>& open, const std::function<bool()>& isOpen,
                   const std::function<void()>& whileOpen) {
    QEventLoop mainLoop;
    QObject::connect(&wnd->Exit(), &ExitPath::Finished, &mainLoop, [&](int code) {
      exitCode = code;
      mainLoop.quit();
    });
    bool acted = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (whileOpen && !acted && isOpen()) {
        acted = true;
        whileOpen();
      }
    });
    poll.start(10);
    QTimer::singleShot(0, wnd.get(), open);
    QTimer::singleShot(30000, &mainLoop, [&] {
      ADD_FAILURE() << "no exit within 30 s";
      mainLoop.quit();
    });
    mainLoop.exec();
    if (whileOpen) {
      EXPECT_TRUE(acted);
    }
    EXPECT_TRUE(wnd->Exit().Ended()) << "the exit path has run";
  }

  static bool ModalOpen() { return QApplication::activeModalWidget() != nullptr; }

  TPostIdWnd* Dialog() { return Find<TPostIdWnd>("PostIdWnd"); }

 public:
  static void OpenAddDialog(ExitTest& test) { test.Click("BitBtn1"); }

  static void OpenRemoveQuestion(ExitTest& test) {
    test.SelectRow(2);
    test.Click("BitBtn2");
  }

  static void OpenSettingsWithAnEdit(ExitTest& test) {
    QTimer::singleShot(0, test.wnd.get(), [&test] {  // once the window is open
      auto* settings = test.Find<TSetupWnd>("SetupWnd");
      settings->findChild<QTableWidget*>()->item(10, 1)->setText("7");  // the interval
    });
    test.Click("BitBtn3");
  }

  // "Новый пост..." with the topic `id` in the first section, Ok pressed.
  static void Add(ExitTest& test, const QString& id) {
    QTimer::singleShot(0, test.wnd.get(), [&test, id] {  // once the dialog is open
      TPostIdWnd* dialog = test.Dialog();
      EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
      TypeText(dialog->findChild<QLineEdit*>("Edit1"), id);
      dialog->findChild<QComboBox*>("ComboBox1")->setCurrentIndex(0);
      QTest::mouseClick(dialog->findChild<QPushButton*>("Button1"), Qt::LeftButton);
    });
    test.Click("BitBtn1");
  }

  // A topic already watched: the add command answers with an error message.
  static void OpenErrorMessage(ExitTest& test) { Add(test, "3"); }

  static void OpenAbout(ExitTest& test) { test.Find<QAction>("N2")->trigger(); }

 protected:
  int exitCode = -1;
};

struct ModalCase {
  const char* name;
  Cause cause;
  // Opens the modal thing from a command, as a click would.
  std::function<void(ExitTest&)> open;
  const char* modalClass;  // what is open when the exit is asked for
};

class ExitInsideModalTest : public ExitTest, public testing::WithParamInterface<ModalCase> {};

TEST_P(ExitInsideModalTest, EndsItAsCancelledThenSavesThePostsAndEnds) {
  SetMessageFunction(nullptr);  // real message boxes, with their own event loops
  WriteSetup(300);
  WritePosts(kRecords);
  const std::string setupBefore = ReadBytes(dir.File("setup.dat"));
  Open();
  RunMainLoop([this] { GetParam().open(*this); },
              [] {
                QWidget* modal = QApplication::activeModalWidget();
                return modal && modal->inherits(GetParam().modalClass);
              },
              [this] { wnd->Exit().Request(GetParam().cause); });
  EXPECT_FALSE(ModalOpen());
  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(FileHolds(kRecords)) << "nothing added, nothing removed, nothing lost";
  EXPECT_EQ(ReadBytes(dir.File("setup.dat")), setupBefore) << "settings not applied";
  EXPECT_FALSE(wnd->isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Modals, ExitInsideModalTest,
    testing::Values(
        ModalCase{"AddDialogOnASignal", Cause::kSignal, ExitTest::OpenAddDialog, "TPostIdWnd"},
        ModalCase{"AddDialogOnExit", Cause::kMenu, ExitTest::OpenAddDialog, "TPostIdWnd"},
        ModalCase{"RemoveQuestion", Cause::kSignal, ExitTest::OpenRemoveQuestion, "QMessageBox"},
        ModalCase{"Settings", Cause::kSignal, ExitTest::OpenSettingsWithAnEdit, "TSetupWnd"},
        ModalCase{"ErrorMessage", Cause::kSignal, ExitTest::OpenErrorMessage, "QMessageBox"},
        ModalCase{"About", Cause::kMenu, ExitTest::OpenAbout, "QMessageBox"}),
    [](const testing::TestParamInfo<ModalCase>& info) { return std::string(info.param.name); });

// Settings that a full disk kept out of setup.dat stay in effect, are told in the status bar,
// and are written by the exit once the disk takes them.
TEST_F(ExitTest, SettingsThatCouldNotBeSavedAreSavedAtTheExit) {
  WriteSetup(300);
  WritePosts(kRecords);
  Open();
  RunModal([this] { return Find<TSetupWnd>("SetupWnd"); },
           [this] {
             auto* settings = Find<TSetupWnd>("SetupWnd");
             settings->findChild<QTableWidget*>()->item(10, 1)->setText("7");
             FileSizeLimit fullDisk(100);
             QTest::mouseClick(settings->findChild<QPushButton*>("BitBtn3"), Qt::LeftButton);
           },
           [this] { Click("BitBtn3"); });
  const QString status = Find<QStatusBar>("StatusBar1")->currentMessage();
  EXPECT_TRUE(status.contains("Настройки не записаны в setup.dat")) << status.toStdString();
  EXPECT_EQ(+wnd->Settings().setup.interval, 7);
  RunMainLoop([this] { wnd->Exit().Request(Cause::kMenu); }, {}, {});
  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(messages.empty());
  SSetupData onDisk{};
  const std::string file = ReadBytes(dir.File("setup.dat"));
  ASSERT_EQ(file.size(), sizeof onDisk);
  std::memcpy(&onDisk, file.data(), sizeof onDisk);
  EXPECT_EQ(+onDisk.interval, 7);
}

// The user answers the question after the exit was asked for, before the box has closed: the
// removal must not happen on records that are being saved and freed.
TEST_F(ExitTest, YesAfterTheExitRequestRemovesNothing) {
  WriteSetup(300);
  WritePosts(kRecords);
  Open();
  SetMessageFunction(
      [this](const QString&, const QString&, QMessageBox::Icon, QMessageBox::StandardButtons) {
        wnd->Exit().Request(Cause::kSignal);
        return QMessageBox::Yes;
      });
  RunMainLoop([this] { OpenRemoveQuestion(*this); }, {}, {});
  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(FileHolds(kRecords));
}

// Ok pressed in the add dialog after the exit was asked for adds nothing and keeps every post.
TEST_F(ExitTest, OkAfterTheExitRequestAddsNothing) {
  WriteSetup(300);
  WritePosts(kRecords);
  WriteTopics("1\t5\tA\n2\t6\tB\n3\t7\tC\n4\t8\tD\n9\t1\tNew\n");
  Open();
  RunMainLoop([this] { OpenAddDialog(*this); }, ModalOpen,
              [this] {
                TPostIdWnd* dialog = Dialog();
                TypeText(dialog->findChild<QLineEdit*>("Edit1"), "9");
                dialog->findChild<QComboBox*>("ComboBox1")->setCurrentIndex(0);
                wnd->Exit().Request(Cause::kSignal);
                QTest::mouseClick(dialog->findChild<QPushButton*>("Button1"), Qt::LeftButton);
              });
  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(FileHolds(kRecords));
}

// A checker that never answers: the add command's request is abandoned by the exit, silently,
// whether it asks for a typed number's title or for the number of a pasted address.
class HungAddTest : public ExitTest, public testing::WithParamInterface<const char*> {};

TEST_P(HungAddTest, AHungAddRequestIsAbandoned) {
  std::atomic<int> requests{0};
  RawServer silent([&](int socket) {
    ReadRequestHead(socket);
    ++requests;
    WaitForClose(socket);
  });
  WriteSetup(300);
  WritePosts(kRecords);
  Open();
  WaitForFirstPass();  // the listener now counts down for minutes
  StoreField(wnd->Settings().setup.checkerUrl, silent.Url("/forums/post_test.php"));
  wnd->Settings().changed();
  RunMainLoop([this] { Add(*this, GetParam()); },
              [&] { return requests > 0 && !Dialog()->isVisible(); },
              [this] { wnd->Exit().Request(Cause::kSignal); });
  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(messages.empty()) << "an abandoned request is no connection error";
  EXPECT_TRUE(FileHolds(kRecords));
}

INSTANTIATE_TEST_SUITE_P(Requests, HungAddTest,
                         testing::Values("9", "https://forum.example.org/t/9"));

// The popups of a pass not yet shown are dropped by the exit: their records are saved already.
TEST_F(ExitTest, PopupsNotYetShownAreDropped) {
  WriteSetup(300);
  WritePosts(kRecords);
  WriteTopics("1\t6\tA\n2\t7\tB\n3\t8\tC\n4\t9\tD\n");
  Open();
  RunMainLoop([] {}, [this] { return wnd->Hints().Stack().Hints().size() == 1; },
              [this] { wnd->Exit().Request(Cause::kSignal); });
  EXPECT_EQ(wnd->Hints().Stack().Hints().size(), 1u);
  const std::vector<SPostInfo> saved = LoadRecords();
  ASSERT_EQ(saved.size(), 4u);
  for (size_t i = 0; i < saved.size(); ++i) EXPECT_EQ(+saved[i].replies, kRecords[i].replies + 1);
}

// A change saved a moment ago still waits in the writer when the exit comes, and a later change
// is saved by nothing but the exit: the waiting write must land before the exit's own, not after.
TEST_F(ExitTest, ASaveStillWaitingAtTheExitLandsBeforeTheLastOne) {
  const std::vector<SPostInfo> records = {Record(1, "A", 5, 3, 1), Record(2, "B", 6, 6)};
  WriteSetup(300);
  WritePosts(records);
  Open();
  SelectRow(0);
  Click("BitBtn6");  // seen: saved
  SelectRow(1);
  Click("BitBtn5");  // an own reply: not saved by itself
  RunMainLoop([this] { wnd->Exit().Request(Cause::kMenu); }, {}, {});
  EXPECT_EQ(exitCode, 0);
  wnd.reset();  // whatever the window's writer still held is on the disk now
  std::vector<SPostInfo> expected = records;
  expected[0].unviewed = 0;
  expected[1].ownExpected = 1;
  EXPECT_EQ(ReadBytes(dir.File("posts.dat")), RecordBytes(expected));
}

}  // namespace
