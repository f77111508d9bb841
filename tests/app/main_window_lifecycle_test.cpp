// The main window from start to end: rows from posts.dat, the settings file at start, closing
// without a tray, "Выход", and the tray icon's two picture sets.
#include <QAction>
#include <QHeaderView>
#include <QMenuBar>
#include <QTimer>
#include <filesystem>

#include "hints/Hint_manager_unit.h"
#include "resources/pictures.h"
#include "tests/app/main_window_fixture.h"
#include "tests/core/file_size_limit.h"
#include "text/cp1251.h"
#include "text/day_count.h"
#include "text/fixed_text.h"

namespace {

// Checks the main window through its files and its screen. A test that needs posts writes
// setup.dat and posts.dat first and opens the window afterwards, then reads cells, menu actions,
// tray state and message boxes back. Work that goes on in the background, such as a pass, an exit
// or an animation, is awaited with QTest::qWaitFor, which keeps the event loop running until the
// condition holds or the time is up. What an exit has saved is judged by loading the records from
// disk again.
const QStringList kHeaders = {"ID поста",     "Название поста", "Форум",       "Ответы",
                              "Посл. запрос", "Ожидаемые",      "Номер сессии"};

// Returns 128 bytes, one for each code of the upper half of CP1251. The counter is an int because
// an 8-bit one would wrap from 0xFF to 0 and the loop would not end.
std::string UpperHalfBytes() {
  std::string bytes;
  for (int byte = 0x80; byte <= 0xFF; ++byte) bytes += static_cast<char>(byte);
  return bytes;
}

TEST_F(MainWindowTest, RowsShowEveryColumnOfPostsDatInFileOrder) {
  // The id is the largest 32-bit unsigned number, so a column that passed it through a signed int
  // would show -1. A reply count of -1 is what the list shows as "<удалено>".
  SPostInfo gone = Record(4294967295u, "", -1, -1, 1);
  // The name mixes markup characters with the whole upper half, and both must appear as plain
  // text. It takes 20 + 128 = 148 bytes, so unlike the next title it is not cut.
  StoreField(gone.name, Utf8ToCp1251("Тема & <b>жирно</b> ") + UpperHalfBytes());
  StoreField(gone.session, Utf8ToCp1251("сессия 77"));
  gone.lastRequest = DayCount(9999, 12, 31, 23, 59, 59);
  gone.ownExpected = 255;
  SPostInfo longTitle = Record(1, "", 0, 0);
  StoreField(longTitle.name, std::string(300, '\xDF'));  // "Я", cut to 254 bytes
  longTitle.forumId = 8;
  // Zero is the start of the day count and is shown as 1899-12-30 00:00:00, not as an empty cell.
  longTitle.lastRequest = 0;
  SPostInfo plain = Record(42, "Третья", 2147483647, 7);
  plain.forumId = 18;
  plain.lastRequest = DayCount(2005, 3, 5, 9, 7, 3);
  plain.ownExpected = 3;
  WriteSetup(300);
  WritePosts({gone, longTitle, plain});
  Open();

  const QString upperHalf = QString::fromStdString(Cp1251ToUtf8(UpperHalfBytes()));
  // Each byte must give exactly one QChar, so a byte's index is its value less 0x80: 0xC0 is at 64
  // and 0xFF at 127. A shorter string would make these lookups run past the end.
  ASSERT_EQ(upperHalf.size(), 128);
  EXPECT_EQ(upperHalf[0xC0 - 0x80], QChar(u'А'));
  EXPECT_EQ(upperHalf[0xFF - 0x80], QChar(u'я'));
  const QStringList expected[] = {
      {"4294967295", "Тема & <b>жирно</b> " + upperHalf, "Вопросы программирования в C++Builder",
       "<удалено>", "9999-12-31 23:59:59", "255", "сессия 77"},
      {"1", QString(254, QChar(u'Я')), "", "0", "1899-12-30 00:00:00", "0", ""},
      {"42", "Третья", "Программирование на \u0421++ в Linux", "2147483647", "2005-03-05 09:07:03",
       "3", ""},
  };
  QTreeView* list = List();
  ASSERT_EQ(RowCount(), 3);
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 7; ++column) {
      EXPECT_EQ(Cell(row, column), expected[row][column]) << "row " << row << " column " << column;
    }
  }
  for (int column = 0; column < 7; ++column) {
    EXPECT_EQ(list->model()->headerData(column, Qt::Horizontal).toString(), kHeaders[column]);
  }
  EXPECT_TRUE(ShowsSign(Row(0), 1)) << "loaded unviewed: yellow at once";
  EXPECT_TRUE(ShowsSign(Row(1), 0));
  EXPECT_TRUE(ShowsSign(Row(2), 0));
  EXPECT_FALSE(ShowsSign(Row(2), 1));
  EXPECT_FALSE(wnd->TrayAnimating()) << "start-up leaves the tray quiet even with news";
}

enum class PostsFile { kMissing, kEmpty, kBrokenSize };

class NoPostsTest : public MainWindowTest, public testing::WithParamInterface<PostsFile> {};

TEST_P(NoPostsTest, ShowOnlyTheHeadersAndTheListenerStillRuns) {
  WriteSetup(300);
  if (GetParam() == PostsFile::kEmpty) WriteBytes(dir.File("posts.dat"), "");
  // The extra byte after a whole record means the length is no longer a multiple of the record
  // size. No row is expected at all, so the intact record in front is not shown either. kMissing
  // needs no branch, as it is the case where the test writes no posts.dat.
  if (GetParam() == PostsFile::kBrokenSize) {
    WriteBytes(dir.File("posts.dat"), RecordBytes({Record(5, "T", 1, 1)}) + "x");
  }
  Open();
  EXPECT_EQ(RowCount(), 0);
  EXPECT_EQ(List()->model()->headerData(6, Qt::Horizontal).toString(), kHeaders[6]);
  WaitForFirstPass();
  EXPECT_EQ(Countdown(), "Проверка через 299 c");
  EXPECT_TRUE(messages.empty());
}

// gtest appends the result to the test's name, so it has to be unique and made of letters and
// digits. The return after the switch is reached only by a value outside the three enumerators.
std::string PostsFileName(const testing::TestParamInfo<PostsFile>& info) {
  switch (info.param) {
    case PostsFile::kMissing:
      return "Missing";
    case PostsFile::kEmpty:
      return "Empty";
    case PostsFile::kBrokenSize:
      return "BrokenSize";
  }
  return {};
}

INSTANTIATE_TEST_SUITE_P(MainWindow, NoPostsTest,
                         testing::Values(PostsFile::kMissing, PostsFile::kEmpty,
                                         PostsFile::kBrokenSize),
                         PostsFileName);

TEST_F(MainWindowTest, AFirstStartWritesTheDefaultSettingsSilently) {
  wnd = std::make_unique<TmainWnd>(passwords);
  EXPECT_TRUE(wnd->Started());
  // The file has to be one whole settings record, so a short write would show here.
  EXPECT_EQ(ReadBytes(dir.File("setup.dat")).size(), sizeof(SSetupData));
  EXPECT_TRUE(messages.empty());
}

TEST_F(MainWindowTest, TheCaptionNamesTheProgramAndItsVersion) {
  wnd = std::make_unique<TmainWnd>(passwords);
  EXPECT_EQ(wnd->windowTitle(), "Темоскоп v.0.4");
}

TEST_F(MainWindowTest, SettingsThatCannotBeWrittenEndTheStart) {
  // The limit must be in place before the window is built, because setup.dat is written during
  // construction. 100 bytes is too little for the settings record, so the write fails with the
  // system's "File too large".
  FileSizeLimit fullDisk(100);
  wnd = std::make_unique<TmainWnd>(passwords);
  EXPECT_FALSE(wnd->Started());
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(messages[0].text.startsWith("Ошибка записи на диск\n\n"))
      << messages[0].text.toStdString();
  EXPECT_TRUE(messages[0].text.contains("setup.dat")) << "which file";
  EXPECT_TRUE(messages[0].text.contains("File too large")) << "and why";
  EXPECT_EQ(messages[0].caption, "Ошибка");
  EXPECT_EQ(messages[0].icon, QMessageBox::Critical);
  EXPECT_EQ(messages[0].buttons, QMessageBox::Ok);
  // A failed write must not leave a partial file under the final name, where the next start would
  // find it.
  EXPECT_FALSE(Exists(dir.File("setup.dat")));
}

// Looks only at the top-level entries of the menu bar, not inside submenus. The result is nullptr
// if no entry has this text, so callers check it before they trigger it.
QAction* ExitAction(QMenuBar* menu) {
  for (QAction* action : menu->actions()) {
    if (action->text() == "Выход") return action;
  }
  return nullptr;
}

TEST_F(MainWindowTest, ClosingWithoutATrayMinimisesAndCheckingGoesOn) {
  WriteSetup(300);
  WritePosts({Record(123, "T", 5, 5)});
  Open();
  WaitForFirstPass();
  const uint64_t before = checker->RequestCount();
  EXPECT_EQ(before, 1u);

  EXPECT_FALSE(wnd->close()) << "the close is refused";
  EXPECT_TRUE(wnd->isMinimized());
  EXPECT_NE(ExitAction(Find<QMenuBar>("MainMenu1")), nullptr) << "the way out without a tray";

  // With an interval of 300 seconds no further pass is due within the 2.5 seconds of the wait, so
  // a higher request count comes from this click.
  Find<QPushButton>("BitBtn4")->click();
  EXPECT_TRUE(QTest::qWaitFor([&] { return checker->RequestCount() > before; }, 2500))
      << "the listener still runs";
}

TEST_F(MainWindowTest, ExitFromTheMainMenuSavesThePosts) {
  WriteSetup(300);
  const std::vector<SPostInfo> records = {Record(1, "A", 5, 5), Record(2, "B", 6, 6)};
  WritePosts(records);
  Open();
  SelectRow(1);
  Click("BitBtn5");  // not saved by itself
  // The mark must still be missing from the file here. Otherwise the records loaded after the exit
  // could not show that the exit saved them.
  ASSERT_TRUE(FileHolds(records));

  QAction* exit = ExitAction(Find<QMenuBar>("MainMenu1"));
  ASSERT_NE(exit, nullptr);
  exit->trigger();
  EXPECT_FALSE(wnd->isVisible()) << "hidden as soon as the exit begins";
  ASSERT_TRUE(QTest::qWaitFor([&] { return wnd->Exit().Ended(); }, 10000));
  const std::vector<SPostInfo> saved = LoadRecords();
  ASSERT_EQ(saved.size(), 2u);
  // The unary plus turns the one-byte field into an int, so that gtest prints a number on failure
  // and not a character.
  EXPECT_EQ(+saved[0].ownExpected, 0);
  EXPECT_EQ(+saved[1].ownExpected, 1);
}

// "Выход" (or a signal) can arrive while the popups of a pass are being spaced out: the exit
// drops the popups not yet shown and ends at once.
TEST_F(MainWindowTest, ExitDuringThePopupsOfAPassDropsTheRestAndEnds) {
  WriteSetup(300);
  WritePosts({Record(1, "A", 5, 5), Record(2, "B", 6, 6), Record(3, "C", 7, 7)});
  // Every count is one above the stored one (6 over 5, 7 over 6, 8 over 7), so the pass has news
  // for all three posts.
  WriteTopics("1\t6\tA\n2\t7\tB\n3\t8\tC\n");
  Open();
  QAction* exit = ExitAction(Find<QMenuBar>("MainMenu1"));
  ASSERT_NE(exit, nullptr);
  bool triggered = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    // The flag keeps the exit to a single trigger: the stack stays at one popup, so the condition
    // alone would hold again at the next tick, 5 ms later.
    if (!triggered && wnd->Hints().Stack().Hints().size() == 1) {  // inside the first pause
      triggered = true;
      exit->trigger();
    }
  });
  poll.start(5);
  ASSERT_TRUE(QTest::qWaitFor([&] { return wnd->Exit().Ended(); }, 10000));
  EXPECT_TRUE(triggered);
  EXPECT_EQ(wnd->Hints().Stack().Hints().size(), 1u) << "the rest of the pass's popups are dropped";
  const std::vector<SPostInfo> saved = LoadRecords();
  ASSERT_EQ(saved.size(), 3u);
  // The third post's popup was dropped, but its new reply count is still saved.
  EXPECT_EQ(+saved[2].replies, 8);
}

TEST_F(MainWindowTest, TheTrayAnimatesOnlyWhileSomePostIsUnviewed) {
  WriteSetup(300);
  WritePosts({Record(1, "A", 5, 5, 0), Record(2, "B", 6, 6, 1)});
  Open();
  ASSERT_FALSE(wnd->TrayAnimating());
  QTest::qWait(250);
  EXPECT_EQ(wnd->TrayFrame(), 0) << "the quiet set has one picture";
  EXPECT_FALSE(wnd->TrayTimerActive()) << "a still picture needs no timer";

  wnd->UpdateTrayIcon();
  EXPECT_TRUE(wnd->TrayAnimating());
  EXPECT_EQ(wnd->TrayFrame(), 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return wnd->TrayFrame() >= 3; }, 5000));
  const int frame = wnd->TrayFrame();
  wnd->UpdateTrayIcon();
  EXPECT_TRUE(wnd->TrayAnimating());
  // No events are processed between reading the frame and comparing it, so the timer cannot have
  // moved it. A difference could only come from UpdateTrayIcon starting over.
  EXPECT_EQ(wnd->TrayFrame(), frame) << "a running animation is not restarted";
  EXPECT_TRUE(QTest::qWaitFor([&] { return wnd->TrayFrame() != frame; }, 5000));

  // MarkSeen is given the post's serial, not its row. The tray does not follow by itself in this
  // test; the UpdateTrayIcon call after it makes the change visible.
  wnd->Posts().MarkSeen(wnd->Posts().Posts()[1]->serial);
  wnd->UpdateTrayIcon();
  EXPECT_FALSE(wnd->TrayAnimating());
  EXPECT_EQ(wnd->TrayFrame(), 0);
  EXPECT_FALSE(wnd->TrayTimerActive());
  wnd->UpdateTrayIcon();
  EXPECT_FALSE(wnd->TrayAnimating()) << "no news: stays quiet";
}

TEST_F(MainWindowTest, TheTrayStaysQuietWhenNoPostIsUnviewed) {
  WriteSetup(300);
  WritePosts({Record(1, "A", 5, 5, 0)});
  Open();
  wnd->UpdateTrayIcon();
  EXPECT_FALSE(wnd->TrayAnimating());
}

}  // namespace
