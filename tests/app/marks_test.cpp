// The small commands: own-reply marks, "Просмотрено уже", opening a topic from the list,
// "Проверить сейчас" and the about box.
#include <QAction>
#include <QRegularExpression>

#include "tests/app/main_window_fixture.h"
#include "text/fixed_text.h"

namespace {

// Presses the window's commands by widget name and checks their effect on the list, the posts in
// memory, posts.dat and the tray. Own-reply marks stay in memory until a save, while marking a
// post as seen reaches the file as part of the command. Addresses that would go to a browser are
// collected in `opened` and message boxes in `messages`, so an empty container means the command
// did nothing there. Since opening the window leaves the tray quiet, tests about the tray call
// UpdateTrayIcon before they press anything. The case structs feed the parameterised tests, and
// their `name` becomes part of the test name.
struct OwnMark {
  const char* name;
  uint8_t ownExpected;
  const char* button;
  int presses;
  uint8_t expected;
};

// Names the case in test listings.
void PrintTo(const OwnMark& c, std::ostream* out) {
  *out << c.name;
}

class OwnMarkTest : public MainWindowTest, public testing::WithParamInterface<OwnMark> {};

TEST_P(OwnMarkTest, ChangesTheCountAndItsColumnButNotTheFile) {
  const OwnMark& c = GetParam();
  SPostInfo watched = Record(7, "T", 5, 5);
  watched.ownExpected = c.ownExpected;
  // The watched post comes second, so a command that acted on the first row instead of the
  // selected one would change the neighbour's "0".
  const std::vector<SPostInfo> records = {Record(6, "S", 1, 1), watched};
  WriteSetup(300);
  WritePosts(records);
  Open();
  SelectRow(1);
  for (int i = 0; i < c.presses; ++i) Click(c.button);

  EXPECT_EQ(Cell(1, 5), QString::number(c.expected));
  EXPECT_EQ(+Posted(1).ownExpected, c.expected);
  EXPECT_EQ(Cell(0, 5), "0");
  EXPECT_TRUE(FileHolds(records)) << "saved only later";
  // The explicit save shows that the new count was only waiting in memory and does reach the file.
  wnd->Saves().SavePosts();
  EXPECT_EQ(+LoadRecords().at(1).ownExpected, c.expected);
}

// The count is one byte wide: 255 plus one press is 256, which wraps to 0. Three presses from 0
// give 3, and Button1 takes 9 straight back to 0.
INSTANTIATE_TEST_SUITE_P(MainWindow, OwnMarkTest,
                         testing::Values(OwnMark{"ThreeOwnReplies", 0, "BitBtn5", 3, 3},
                                         OwnMark{"WrapsAt256", 255, "BitBtn5", 1, 0},
                                         OwnMark{"Reset", 9, "Button1", 1, 0}),
                         [](const testing::TestParamInfo<OwnMark>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(MainWindowTest, CommandsOnAGoneTopicChangeNothing) {
  SPostInfo gone = Record(7, "T", -1, -1, 1);
  gone.ownExpected = 4;
  WriteSetup(300);
  WritePosts({gone});
  Open();
  // Starts the animation for the unviewed post. Without it the tray would be quiet from the start,
  // and the later check could not tell whether a command had stopped it.
  wnd->UpdateTrayIcon();
  SelectRow(0);
  for (const char* button : {"BitBtn5", "Button1", "BitBtn6"}) Click(button);
  DoubleClickRow(0);

  EXPECT_EQ(Cell(0, 3), "<удалено>");
  EXPECT_EQ(Cell(0, 5), "4");
  EXPECT_TRUE(ShowsSign(Row(0), 1));
  EXPECT_TRUE(wnd->TrayAnimating());
  const SPostInfo kept = Posted(0);
  EXPECT_EQ(+kept.ownExpected, 4);
  EXPECT_EQ(+kept.unviewed, 1);
  EXPECT_TRUE(opened.empty());
  EXPECT_TRUE(FileHolds({gone}));
}

TEST_F(MainWindowTest, ViewedOnTheOnlyNewsTurnsRowAndTrayQuietAndSaves) {
  WriteSetup(300);
  // Post B has 9 replies with 6 of them viewed. A command that also moved the viewed count would
  // save 9, which the check for 6 below would catch.
  WritePosts({Record(1, "A", 5, 5, 0), Record(2, "B", 9, 6, 1)});
  Open();
  wnd->UpdateTrayIcon();
  ASSERT_TRUE(wnd->TrayAnimating());
  ASSERT_TRUE(ShowsSign(Row(1), 1));

  SelectRow(1);
  Click("BitBtn6");
  EXPECT_TRUE(ShowsSign(Row(1), 0));
  EXPECT_FALSE(wnd->TrayAnimating());
  const std::vector<SPostInfo> saved = LoadRecords();
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_EQ(+saved[1].unviewed, 0);
  EXPECT_EQ(+saved[1].lastViewed, 6) << "only the flag changes";
  EXPECT_TRUE(opened.empty());
}

// One stored state and the address it must open. `startVar` false empties that setting, and the
// address then has no start parameter at all.
struct OpenCase {
  const char* name;
  int32_t lastViewed, replies;
  bool startVar;
  const char* url;
};

// Names the case in test listings.
void PrintTo(const OpenCase& c, std::ostream* out) {
  *out << c.name;
}

class OpenTopicTest : public MainWindowTest, public testing::WithParamInterface<OpenCase> {};

TEST_P(OpenTopicTest, ADoubleClickOpensTheRightPageAndMarksThePostSeen) {
  const OpenCase& c = GetParam();
  WriteSetup(300, [&](SSetupData& setup) {
    if (!c.startVar) StoreField(setup.startVar, "");
  });
  // The post starts unviewed, so the quiet sign, the still tray and the cleared flag in the file
  // all have to come from the double click.
  SPostInfo watched = Record(123, "T", c.replies, c.lastViewed, 1);
  StoreField(watched.session, "77");
  // The first row has another id, so opening the wrong row would show as t=5 in the address.
  WritePosts({Record(5, "S", 1, 1), watched});
  Open();
  wnd->UpdateTrayIcon();

  DoubleClickRow(1);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].toEncoded(), c.url);
  EXPECT_TRUE(ShowsSign(Row(1), 0));
  EXPECT_FALSE(wnd->TrayAnimating());
  EXPECT_EQ(+LoadRecords().at(1).unviewed, 0);
}

// The start position depends on how the viewed count compares with the replies. 12 viewed of 15
// opens at 12, and 15 of 15 opens at 0. If replies were removed, so that 40 were viewed and 35
// remain, it opens at 30, which still lies within the topic.
INSTANTIATE_TEST_SUITE_P(
    MainWindow, OpenTopicTest,
    testing::Values(OpenCase{"LastViewedBelowReplies", 12, 15, true,
                             "http://forum.test/forums/index.php?act=ST&t=123&f=3&st=12&s=77"},
                    OpenCase{"AllSeen", 15, 15, true,
                             "http://forum.test/forums/index.php?act=ST&t=123&f=3&st=0&s=77"},
                    OpenCase{"RepliesRemoved", 40, 35, true,
                             "http://forum.test/forums/index.php?act=ST&t=123&f=3&st=30&s=77"},
                    OpenCase{"NoStartVariable", 12, 15, false,
                             "http://forum.test/forums/index.php?act=ST&t=123&f=3&s=77"}),
    [](const testing::TestParamInfo<OpenCase>& info) { return std::string(info.param.name); });

TEST_F(MainWindowTest, ADoubleClickBelowTheRowsOpensTheSelectedPost) {
  WriteSetup(300);
  WritePosts({Record(123, "T", 15, 12)});
  Open();
  SelectRow(0);
  QTreeView* list = List();
  // A point in the row's horizontal centre but 5 pixels above the bottom of the viewport. The
  // assertion after it makes sure that no row reaches down that far, or the test would only repeat
  // an ordinary double click.
  const QPoint below(list->visualRect(Row(0)).center().x(), list->viewport()->height() - 5);
  ASSERT_FALSE(list->indexAt(below).isValid());
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, below);
  ASSERT_EQ(opened.size(), 1u);
  // This record has no session text, so the address ends without the s parameter.
  EXPECT_EQ(opened[0].toEncoded(), "http://forum.test/forums/index.php?act=ST&t=123&f=3&st=12");
}

TEST_F(MainWindowTest, RowCommandsWithoutASelectedRowDoNothing) {
  WriteSetup(300);
  // The first post is unviewed, so a command that fell back to the first row would have a sign, a
  // tray state and a file to change.
  const std::vector<SPostInfo> records = {Record(1, "A", 5, 5, 1), Record(2, "B", 6, 6)};
  WritePosts(records);
  Open();
  wnd->UpdateTrayIcon();
  ASSERT_TRUE(SelectedRows().isEmpty());
  for (const char* button : {"BitBtn2", "BitBtn5", "Button1", "BitBtn6"}) Click(button);
  QTreeView* list = List();
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {},
                     QPoint(10, list->viewport()->height() - 5));

  EXPECT_TRUE(messages.empty());
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(PostCount(), 2u);
  EXPECT_EQ(Cell(0, 5), "0");
  EXPECT_EQ(Cell(1, 5), "0");
  EXPECT_TRUE(ShowsSign(Row(0), 1));
  EXPECT_TRUE(wnd->TrayAnimating());
  EXPECT_TRUE(FileHolds(records));
}

TEST_F(MainWindowTest, CheckNowDuringTheCountdownStartsAPassAtOnce) {
  WriteSetup(300);
  WritePosts({Record(123, "T", 5, 5)});
  Open();
  WaitForFirstPass();
  const QRegularExpression counting("^Проверка через (\\d+) c$");
  const QRegularExpressionMatch match = counting.match(Countdown());
  ASSERT_TRUE(match.hasMatch()) << Countdown().toStdString();
  // A range and not an exact number, because some seconds of the 300 may have passed before the
  // text is read.
  EXPECT_GE(match.captured(1).toInt(), 290);
  EXPECT_EQ(checker->RequestCount(), 1u);

  Click("BitBtn4");
  // About 290 seconds of the countdown are left, so a second request within 2.5 seconds can only
  // come from the button.
  EXPECT_TRUE(QTest::qWaitFor([&] { return checker->RequestCount() == 2; }, 2500));
}

TEST_F(MainWindowTest, TheAboutBoxShowsItsSixLines) {
  WriteSetup(300);
  Open();
  Find<QAction>("N2")->trigger();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text,
            "Темоскоп v.0.42\n"
            "Сделано разработчиками Темоскопа, 2026\n"
            "Все права защищены\n"
            "\n"
            "Специально для посетителей форума\n"
            "forum.example.org");
  EXPECT_EQ(messages[0].caption, "О программе");
  EXPECT_EQ(messages[0].icon, QMessageBox::Information);
  EXPECT_EQ(messages[0].buttons, QMessageBox::Ok);
}

}  // namespace

namespace {

class OtherButtonDoubleClickTest : public MainWindowTest,
                                   public testing::WithParamInterface<Qt::MouseButton> {};

TEST_P(OtherButtonDoubleClickTest, OpensNothing) {
  WriteSetup(300);
  WritePosts({Record(123, "T", 15, 12, 1)});
  Open();
  // The row is selected because a left double click opens the selected post even below the rows.
  // Only the mouse button is then left as the reason why nothing opens.
  SelectRow(0);
  QTreeView* list = List();
  QTest::mouseDClick(list->viewport(), GetParam(), {}, list->visualRect(Row(0)).center());
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(+Posted(0).unviewed, 1);
}

// No name function is given, so gtest numbers these two cases.
INSTANTIATE_TEST_SUITE_P(MainWindow, OtherButtonDoubleClickTest,
                         testing::Values(Qt::RightButton, Qt::MiddleButton));

// Once the exit has begun, the window's commands do nothing, even before the window has gone.
TEST_F(MainWindowTest, CommandsAfterTheExitBeganDoNothing) {
  WriteSetup(300);
  const std::vector<SPostInfo> records = {Record(1, "A", 5, 5, 1)};
  WritePosts(records);
  Open();
  SelectRow(0);
  // The clicks follow without a return to the event loop, so they arrive while the exit has begun
  // but not ended.
  wnd->Exit().Request(ExitPath::Cause::kSignal);
  for (const char* button : {"BitBtn5", "BitBtn6", "BitBtn2", "BitBtn1", "BitBtn3"}) {
    Find<QPushButton>(button)->click();
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return wnd->Exit().Ended(); }, 10000));
  EXPECT_TRUE(messages.empty());
  // The exit saves the posts, so a mark from BitBtn5 or a cleared flag from BitBtn6 would show up
  // in the file.
  EXPECT_TRUE(FileHolds(records));
}

}  // namespace
