// "Новый пост..." through the real dialog against a checker on 127.0.0.1, and "Удалить пост".
#include <QAbstractItemView>
#include <QComboBox>
#include <mutex>

#include "dialogs/Postid_unit.h"
#include "dialogs/user_input.h"
#include "listener/local_servers.h"
#include "tests/app/main_window_fixture.h"
#include "text/cp1251.h"
#include "text/day_count.h"
#include "text/fixed_text.h"

namespace {

class AddPostTest : public MainWindowTest {
 protected:
  TPostIdWnd* Dialog() { return Find<TPostIdWnd>("PostIdWnd"); }

  void PickSection(int index) {
    QComboBox* sections = Dialog()->findChild<QComboBox*>("ComboBox1");
    sections->showPopup();
    QAbstractItemView* view = sections->view();
    const QRect row = view->visualRect(view->model()->index(index, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, row.center());
  }

  // Presses "Новый пост...", types into the dialog and presses Ok.
  void AddThroughDialog(const QString& id, int section, const QString& session = {}) {
    RunModal([this] { return Dialog(); },
             [&] {
               TPostIdWnd* dialog = Dialog();
               TypeText(dialog->findChild<QLineEdit*>("Edit1"), id);
               PickSection(section);
               TypeText(dialog->findChild<QLineEdit*>("Edit2"), session);
               QTest::mouseClick(dialog->findChild<QPushButton*>("Button1"), Qt::LeftButton);
               EXPECT_FALSE(dialog->isVisible()) << "the dialog took the input";
             },
             [&] { Click("BitBtn1"); });
    // The checker's answers reach the command through the event loop.
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return Find<QPushButton>("BitBtn1")->isEnabled(); }, 10000));
  }

  void ExpectOnlyError(const QString& text) {
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, text);
    EXPECT_EQ(messages[0].caption, "Ошибка");
    EXPECT_EQ(messages[0].icon, QMessageBox::Critical);
    EXPECT_EQ(messages[0].buttons, QMessageBox::Ok);
  }
};

TEST_F(AddPostTest, AKnownTopicIsAddedAtTheEndOfListAndFile) {
  WriteSetup(300);
  const SPostInfo old = Record(100, "Old", 1, 1);
  WritePosts({old});
  WriteTopics("100\t1\tOld\n555\t17\t  Новая & <b>тема</b>  \n");
  Open();
  WaitForFirstPass();

  const double before = NowAsDayCount();
  AddThroughDialog("555", 2, "  77  ");  // "Технологии COM/DCOM, ActiveX" is forum 16
  const double after = NowAsDayCount();

  EXPECT_TRUE(messages.empty());
  ASSERT_EQ(PostCount(), 2u);
  const SPostInfo added = Posted(1);
  EXPECT_EQ(FieldText(added.name), Utf8ToCp1251("Новая & <b>тема</b>"));
  EXPECT_EQ(+added.forumId, 16u);
  EXPECT_EQ(+added.postId, 555u);
  EXPECT_EQ(+added.replies, 17);
  EXPECT_EQ(+added.lastViewed, 0);
  EXPECT_EQ(FieldText(added.session), "77");
  EXPECT_GE(+added.lastRequest, before);
  EXPECT_LE(+added.lastRequest, after);
  EXPECT_EQ(+added.unviewed, 0);
  EXPECT_EQ(+added.ownExpected, 0);

  ASSERT_EQ(RowCount(), 2);
  EXPECT_EQ(Cell(0, 0), "100");
  EXPECT_EQ(Cell(1, 0), "555");
  EXPECT_EQ(Cell(1, 1), "Новая & <b>тема</b>");
  EXPECT_EQ(Cell(1, 2), "Технологии COM/DCOM, ActiveX");
  EXPECT_EQ(Cell(1, 3), "17");
  EXPECT_EQ(Cell(1, 5), "0");
  EXPECT_EQ(Cell(1, 6), "77");
  EXPECT_TRUE(ShowsSign(Row(1), 0));

  const std::vector<SPostInfo> saved = LoadRecords();
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_EQ(RecordBytes({saved[0]}), RecordBytes({old}));
  SPostInfo inMemory = added;
  inMemory.item = 0;
  EXPECT_EQ(RecordBytes({saved[1]}), RecordBytes({inMemory}));
}

TEST_F(AddPostTest, AWatchedIdIsRefusedWithoutAskingTheChecker) {
  WriteSetup(300);
  WritePosts({Record(555, "T", 17, 17)});
  Open();
  WaitForFirstPass();
  const uint64_t requests = checker->RequestCount();

  AddThroughDialog("555", 2);  // another section than the watched one's
  ExpectOnlyError("Этот пост уже занесён в список слежения!");
  EXPECT_EQ(checker->RequestCount(), requests);
  EXPECT_EQ(PostCount(), 1u);
  EXPECT_EQ(RowCount(), 1);
}

enum class Checker { kUp, kDown, kWrongPath };

struct FailedAdd {
  const char* name;
  const char* topics;
  const char* id;
  Checker checker;
  QString message;
  uint64_t requests;  // that reached the checker
};

// Names the case in test listings.
void PrintTo(const FailedAdd& c, std::ostream* out) {
  *out << c.name;
}

class FailedAddTest : public AddPostTest, public testing::WithParamInterface<FailedAdd> {};

TEST_P(FailedAddTest, ShowsItsMessageAndAddsNothing) {
  const FailedAdd& c = GetParam();
  WriteTopics(c.topics);
  WriteSetup(300, [&](SSetupData& setup) {
    if (c.checker == Checker::kDown) {
      StoreField(setup.checkerUrl,
                 "http://127.0.0.1:" + std::to_string(UnusedPort()) + "/forums/post_test.php");
    }
    if (c.checker == Checker::kWrongPath) {
      StoreField(setup.checkerUrl, checker->BaseUrl() + "/forums/no_such_script.php");
    }
  });
  Open();

  AddThroughDialog(c.id, 0);
  ExpectOnlyError(c.message);
  EXPECT_EQ(checker->RequestCount(), c.requests);
  EXPECT_EQ(PostCount(), 0u);
  EXPECT_EQ(RowCount(), 0);
  EXPECT_FALSE(Exists(dir.File("posts.dat")));
}

INSTANTIATE_TEST_SUITE_P(
    MainWindow, FailedAddTest,
    testing::Values(FailedAdd{"CheckerDown", "556\t17\tT\n", "556", Checker::kDown,
                              "Невозможно подключиться к сайту форума!", 0},
                    FailedAdd{"CheckerAnswers404", "556\t17\tT\n", "556", Checker::kWrongPath,
                              "Невозможно подключиться к сайту форума!", 1},
                    FailedAdd{"EmptyTitle", "556\t17\t\n", "556", Checker::kUp,
                              "Пост с ID=556 не существует!", 1},
                    FailedAdd{"UnknownTopic", "1\t17\tT\n", "556", Checker::kUp,
                              "Пост с ID=556 не существует!", 1},
                    FailedAdd{"CountMinusOne", "557\t-1\tT\n", "557", Checker::kUp,
                              "Пост с ID=557 не существует!", 2},
                    FailedAdd{"CountWithLineBreak", "558\t17\\n\tT\n", "558", Checker::kUp,
                              "Пост с ID=558 не существует!", 2},
                    FailedAdd{"HexIdShownSigned", "-1\t-1\tT\n", "$FFFFFFFF", Checker::kUp,
                              "Пост с ID=-1 не существует!", 2}),
    [](const testing::TestParamInfo<FailedAdd>& info) { return std::string(info.param.name); });

TEST_F(AddPostTest, ATitleOfBlanksGivesAnEmptyName) {
  WriteTopics("560\t4\t   \n");
  WriteSetup(300);
  Open();
  AddThroughDialog("560", 0);
  EXPECT_TRUE(messages.empty());
  ASSERT_EQ(PostCount(), 1u);
  EXPECT_EQ(FieldText(Posted(0).name), "");
  EXPECT_EQ(+Posted(0).replies, 4);
  EXPECT_EQ(Cell(0, 1), "");
  EXPECT_EQ(+LoadRecords().at(0).postId, 560u);
}

TEST_F(AddPostTest, TheDialogClosedWithItsCloseBoxAddsNothing) {
  WriteTopics("560\t4\tT\n");
  WriteSetup(300);
  Open();
  RunModal([this] { return Dialog(); }, [] {}, [&] { Click("BitBtn1"); });  // RunModal closes it
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(checker->RequestCount(), 0u);
  EXPECT_EQ(PostCount(), 0u);
  EXPECT_EQ(RowCount(), 0);
}

TEST_F(AddPostTest, TheRequestsOfTheAddCarryTheProgramsUserAgent) {
  std::mutex lock;
  std::vector<std::string> agents, accepts;
  LocalHttpServer fakeChecker;
  fakeChecker.server().Get(
      "/forums/post_test.php", [&](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard guard(lock);
        agents.push_back(request.get_header_value("User-Agent"));
        accepts.push_back(request.get_header_value("Accept"));
        response.set_content(request.has_param("name") ? "Title" : "5", "text/plain");
      });
  fakeChecker.Start();
  WriteSetup(300, [&](SSetupData& setup) {
    StoreField(setup.checkerUrl, fakeChecker.Url("/forums/post_test.php"));
  });
  Open();
  AddThroughDialog("321", 0);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(PostCount(), 1u);
  wnd.reset();  // lets go of the kept-alive connection before the server stops
  std::lock_guard guard(lock);
  EXPECT_EQ(agents, (std::vector<std::string>{"Velmora Post", "Velmora Post"}));
  EXPECT_EQ(accepts, (std::vector<std::string>{"text/plain", "text/plain"}));
}

class RemovePostTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    WriteSetup(300);
    WritePosts(records);
    Open();
  }
  const std::vector<SPostInfo> records = {Record(1, "A", 5, 5), Record(2, "B", 6, 6),
                                          Record(3, "C", 7, 7)};
};

TEST_F(RemovePostTest, YesRemovesRowAndRecordAndTheNextSaveDropsIt) {
  SelectRow(1);
  Click("BitBtn2");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, "Вы уверены, что хотите перестать следить за этим постом?");
  EXPECT_EQ(messages[0].caption, "Запрос");
  EXPECT_EQ(messages[0].icon, QMessageBox::Question);
  EXPECT_EQ(messages[0].buttons, QMessageBox::Yes | QMessageBox::No);

  ASSERT_EQ(RowCount(), 2);
  EXPECT_EQ(Cell(0, 0), "1");
  EXPECT_EQ(Cell(1, 0), "3");
  ASSERT_EQ(PostCount(), 2u);
  EXPECT_EQ(+Posted(0).postId, 1u);
  EXPECT_EQ(+Posted(1).postId, 3u);
  EXPECT_TRUE(FileHolds(records)) << "not saved by itself";

  wnd->Saves().SavePosts();
  EXPECT_TRUE(FileHolds({records[0], records[2]}));
}

// Every topic removed one by one, then "Выход": the next start watches nothing, and asks the
// checker nothing.
TEST_F(RemovePostTest, RemovingEveryTopicStaysRemovedAfterTheExit) {
  for (int left = 3; left > 0; --left) {
    SelectRow(0);
    Click("BitBtn2");
  }
  EXPECT_EQ(PostCount(), 0u);
  wnd->N1Click();
  ASSERT_TRUE(QTest::qWaitFor([this] { return wnd->Exit().Ended(); }, 10000));
  EXPECT_EQ(ReadBytes(dir.File("posts.dat")), "");

  const uint64_t requests = checker->RequestCount();
  Open();
  WaitForFirstPass();
  EXPECT_EQ(PostCount(), 0u);
  EXPECT_EQ(RowCount(), 0);
  EXPECT_EQ(checker->RequestCount(), requests);
  EXPECT_FALSE(Exists(dir.File("posts.dat.bad")));
}

// The list would otherwise select the next row, and a second press would remove a topic the user
// never chose.
TEST_F(RemovePostTest, NoRowIsSelectedAfterARemoval) {
  SelectRow(1);
  Click("BitBtn2");
  EXPECT_TRUE(SelectedRows().isEmpty());
  Click("BitBtn2");
  EXPECT_EQ(messages.size(), 1u) << "the second press asks nothing";
  EXPECT_EQ(PostCount(), 2u);
}

TEST_F(RemovePostTest, NoKeepsEverything) {
  answer = QMessageBox::No;
  SelectRow(1);
  Click("BitBtn2");
  EXPECT_EQ(messages.size(), 1u);
  EXPECT_EQ(RowCount(), 3);
  EXPECT_EQ(PostCount(), 3u);
  EXPECT_TRUE(FileHolds(records));
}

TEST_F(RemovePostTest, WithoutASelectedRowNothingIsAsked) {
  Click("BitBtn2");
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(RowCount(), 3);
  EXPECT_EQ(PostCount(), 3u);
}

}  // namespace
