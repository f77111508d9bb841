// Changes found by the real listener reach the real rows, the tray, posts.dat and the popups;
// a click on a popup marks the post seen and opens its page.
#include <QDateTime>
#include <QPointer>

#include "hints/Hint_manager_unit.h"
#include "hints/Hint_unit.h"
#include "tests/app/main_window_fixture.h"
#include "text/cp1251.h"

namespace {

// The checker's answers call the topic T, so a popup showing this title took it from the record.
// The expected texts below spell the title out, so they must change with it.
constexpr char kTitle[] = "Тема & <b>таймеры</b>";

// A popup made here with the expected text and picture, as pixels.
QImage ExpectedPopup(const QString& text, int picture) {
  // The text goes through UTF-8 to code page 1251 before Start, as the names in the records do.
  // Stopping the timer before the grab leaves a still picture to compare.
  THintWnd reference;
  reference.Start(0, 0, "", Utf8ToCp1251(text.toStdString()), std::nullopt, false, picture);
  reference.Timer1->stop();
  return reference.grab().toImage();
}

// A time shown in the list, as seconds from now.
qint64 SecondsFromNow(const QString& shown) {
  const QDateTime time = QDateTime::fromString(shown, "yyyy-MM-dd HH:mm:ss");
  // An invalid time makes secsTo return 0, which would pass the callers' limit of 60, so validity
  // needs its own check.
  EXPECT_TRUE(time.isValid()) << shown.toStdString();
  return QDateTime::currentDateTime().secsTo(time);
}

// One change of topic 123 and what must follow from it. The url also decides the kind of case:
// when it is empty, the test expects no sign on the row, a still tray icon and the unviewed mark
// left as it was. A starting replies of -1 is a topic already recorded as gone.
struct EventCase {
  const char* name;
  const char* count;  // the checker's answer for topic 123; null: the topic is gone
  int32_t replies, lastViewed;
  uint8_t unviewed;
  int32_t savedLastViewed;  // the reading position posts.dat keeps after the change
  QString shownReplies;
  int picture;
  QString text;
  QString url;  // empty: the popup opens nothing
};

// Names the case in test listings.
void PrintTo(const EventCase& c, std::ostream* out) {
  *out << c.name;
}

class ListenerRowsTest : public MainWindowTest, public testing::WithParamInterface<EventCase> {};

// The saved record and the checker's answer disagree before the window opens, so the first pass
// finds the change. Row, tray and file are checked with the popup open and again after the click,
// which must clear the sign, the animation and the saved mark.
TEST_P(ListenerRowsTest, AChangeReachesRowTrayFileAndPopup) {
  const EventCase& c = GetParam();
  WriteSetup(1);
  SPostInfo watched = Record(123, kTitle, c.replies, c.lastViewed, c.unviewed);
  watched.lastRequest = 0;
  WritePosts({watched, Record(124, "U", 3, 3)});
  // This must follow WritePosts, which writes topics matching the records and would wipe out the
  // change. Topic 124 keeps its 3 replies, as the row that must stay untouched.
  WriteTopics(c.count ? std::string("123\t") + c.count + "\tT\n124\t3\tU\n" : "124\t3\tU\n");
  Open();
  WaitForFirstPass();
  EXPECT_TRUE(QTest::qWaitFor([&] { return Countdown() == kCheckingText; }, 5000));

  const bool news = !c.url.isEmpty();
  EXPECT_EQ(Cell(0, 3), c.shownReplies);
  EXPECT_LE(std::abs(SecondsFromNow(Cell(0, 4))), 60) << "the time of the change";
  EXPECT_EQ(Cell(0, 5), "0");
  EXPECT_TRUE(ShowsSign(Row(0), news ? 1 : 0));
  EXPECT_TRUE(ShowsSign(Row(1), 0));
  EXPECT_EQ(wnd->TrayAnimating(), news);
  std::vector<SPostInfo> saved = LoadRecords();
  ASSERT_EQ(saved.size(), 2u);
  // The unary plus passes a promoted copy of the field, so a byte prints as a number when the
  // check fails.
  EXPECT_EQ(+saved[0].unviewed, news ? 1 : c.unviewed);
  EXPECT_EQ(+saved[0].replies, c.count ? std::stoi(c.count) : -1);
  // A change the user has not looked at leaves the reading position alone: FallWhileUnviewed stays
  // at 2 while the count drops from 4 to 3. In OldRecordBack, -1 becomes 0.
  EXPECT_EQ(+saved[0].lastViewed, c.savedLastViewed);

  ASSERT_EQ(wnd->Hints().Stack().Hints().size(), 1u);
  QPointer<THintWnd> popup = wnd->Hints().Stack().Hints().front();
  EXPECT_EQ(popup->x(), 761) << "the first slot of the 1024 x 768 screen";
  // The parentheses keep the preprocessor from splitting the braced pair at its comma.
  EXPECT_EQ(wnd->Hints().Stack().Next(), (HintPoint{761, 620})) << "the next one goes above it";
  EXPECT_TRUE(popup->grab().toImage() == ExpectedPopup(c.text, c.picture))
      << "the popup's picture and text";

  QTest::mouseClick(popup, Qt::LeftButton);
  EXPECT_TRUE(wnd->Hints().Stack().Hints().empty()) << "a click closes it";
  if (news) {
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].toEncoded(), c.url.toLatin1());
  } else {
    EXPECT_TRUE(opened.empty());
  }
  EXPECT_TRUE(ShowsSign(Row(0), 0));
  EXPECT_FALSE(wnd->TrayAnimating());
  // LoadRecords waits for pending saves first, so this reads what the click wrote and not the file
  // checked above.
  saved = LoadRecords();
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_EQ(+saved[0].unviewed, 0);
  EXPECT_EQ(Cell(0, 3), c.shownReplies);
}

// The number deleted is the old count minus the new: 47 - 45 = 2 in Fall, and 4 - 3 = 1 in
// FallWhileUnviewed, where lastViewed plays no part. With replies at -1 there is no old count, so
// lastViewed stands in: BackWithFewer gives 10 - 8 = 2, and BackWithMore is a rise because 12 is
// above 10. A rise opens at the last viewed reply, as st=10 in Rise.
INSTANTIATE_TEST_SUITE_P(
    MainWindow, ListenerRowsTest,
    testing::Values(
        EventCase{"Rise", "12", 10, 10, 0, 10, "12", 0,
                  "В сообщении \"Тема & <b>таймеры</b>\" появился новый (12-й) ответ. Чтобы "
                  "просмотреть сообщение, начиная с последнего просмотренного Вами (10), - левый "
                  "клик на этом окне. Правый клик закроет это окно.",
                  "http://forum.test/forums/index.php?act=ST&t=123&f=3&st=10"},
        EventCase{"Fall", "45", 47, 47, 0, 47, "45", 1,
                  "В сообщении \"Тема & <b>таймеры</b>\" модером удален(ы) 2 ответ(ов) (было 47, "
                  "стало 45). Чтобы просмотреть сообщение - левый клик на этом окне. Правый клик "
                  "закроет это окно.",
                  "http://forum.test/forums/index.php?act=ST&t=123&f=3&st=30"},
        EventCase{"FallWhileUnviewed", "3", 4, 2, 1, 2, "3", 1,
                  "В сообщении \"Тема & <b>таймеры</b>\" модером удален(ы) 1 ответ(ов) (было 4, "
                  "стало 3). Чтобы просмотреть сообщение - левый клик на этом окне. Правый клик "
                  "закроет это окно.",
                  "http://forum.test/forums/index.php?act=ST&t=123&f=3&st=0"},
        EventCase{"BackWithMore", "12", -1, 10, 0, 10, "12", 0,
                  "В сообщении \"Тема & <b>таймеры</b>\" появился новый (12-й) ответ. Чтобы "
                  "просмотреть сообщение, начиная с последнего просмотренного Вами (10), - левый "
                  "клик на этом окне. Правый клик закроет это окно.",
                  "http://forum.test/forums/index.php?act=ST&t=123&f=3&st=10"},
        EventCase{"BackWithFewer", "8", -1, 10, 0, 10, "8", 1,
                  "В сообщении \"Тема & <b>таймеры</b>\" модером удален(ы) 2 ответ(ов) (было 10, "
                  "стало 8). Чтобы просмотреть сообщение - левый клик на этом окне. Правый клик "
                  "закроет это окно.",
                  "http://forum.test/forums/index.php?act=ST&t=123&f=3&st=0"},
        EventCase{"OldRecordBack", "4", -1, -1, 0, 0, "4", 0,
                  "В сообщении \"Тема & <b>таймеры</b>\" появился новый (4-й) ответ. Чтобы "
                  "просмотреть сообщение, начиная с последнего просмотренного Вами (0), - левый "
                  "клик на этом окне. Правый клик закроет это окно.",
                  "http://forum.test/forums/index.php?act=ST&t=123&f=3&st=0"},
        EventCase{"Gone", nullptr, 5, 5, 0, 5, "<удалено>", 2,
                  "Cообщение \"Тема & <b>таймеры</b>\" удалено на сервере. Правый клик закроет "
                  "это окно.",
                  ""}),
    [](const testing::TestParamInfo<EventCase>& info) { return std::string(info.param.name); });

// A topic back with the count the user had seen: the row shows it again, nobody is told.
TEST_F(MainWindowTest, ATopicBackWithTheCountItHadChangesTheRowWithoutANotice) {
  WriteSetup(1);
  SPostInfo watched = Record(123, kTitle, -1, 5);
  watched.ownExpected = 1;
  WritePosts({watched});
  // WritePosts leaves out a record with -1, so this line is what brings the topic back, with 5
  // replies to match lastViewed.
  WriteTopics("123\t5\tT\n");
  Open();
  WaitForFirstPass();

  EXPECT_EQ(Cell(0, 3), "5");
  EXPECT_LE(std::abs(SecondsFromNow(Cell(0, 4))), 60);
  EXPECT_EQ(Cell(0, 5), "1") << "no reply came, so none was the user's own";
  EXPECT_TRUE(wnd->Hints().Stack().Hints().empty());
  const std::vector<SPostInfo> saved = LoadRecords();
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(+saved[0].replies, 5);
  EXPECT_EQ(+saved[0].lastViewed, 5);
  EXPECT_EQ(+saved[0].ownExpected, 1);
}

TEST_F(MainWindowTest, ARiseTakenUpByOwnRepliesChangesTheRowWithoutANotice) {
  WriteSetup(1);
  SPostInfo watched = Record(123, kTitle, 11, 11);
  watched.ownExpected = 2;
  WritePosts({watched});
  // The rise from 11 to 12 uses up one of the 2 own replies expected, so 2 - 1 = 1 must remain in
  // both the row and the file.
  WriteTopics("123\t12\tT\n");
  Open();
  WaitForFirstPass();

  EXPECT_EQ(Cell(0, 3), "12");
  EXPECT_LE(std::abs(SecondsFromNow(Cell(0, 4))), 60);
  EXPECT_EQ(Cell(0, 5), "1");
  EXPECT_TRUE(ShowsSign(Row(0), 0));
  EXPECT_TRUE(wnd->Hints().Stack().Hints().empty());
  EXPECT_FALSE(wnd->TrayAnimating());
  const std::vector<SPostInfo> saved = LoadRecords();
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(+saved[0].replies, 12);
  EXPECT_EQ(+saved[0].ownExpected, 1);
  EXPECT_EQ(+saved[0].unviewed, 0);
}

TEST_F(MainWindowTest, RemovingAPostWhosePopupIsOpenLeavesThePopupWorking) {
  WriteSetup(1);
  WritePosts({Record(123, kTitle, 10, 10), Record(124, "U", 3, 3)});
  WriteTopics("123\t12\tT\n124\t3\tU\n");
  Open();
  ASSERT_TRUE(QTest::qWaitFor([this] { return wnd->Hints().Stack().Hints().size() == 1; }, 10000));
  ASSERT_TRUE(wnd->TrayAnimating());

  SelectRow(0);
  Click("BitBtn2");
  ASSERT_EQ(PostCount(), 1u);
  ASSERT_EQ(RowCount(), 1);

  QTest::mouseClick(wnd->Hints().Stack().Hints().front(), Qt::LeftButton);
  ASSERT_EQ(opened.size(), 1u);
  // The post is gone from the list by now, yet the address must still carry its id and its last
  // viewed position, 10.
  EXPECT_EQ(opened[0].toEncoded(), "http://forum.test/forums/index.php?act=ST&t=123&f=3&st=10");
  EXPECT_FALSE(wnd->TrayAnimating());
  // Row 0 now holds post 124, which had no news.
  EXPECT_TRUE(ShowsSign(Row(0), 0));
  const std::vector<SPostInfo> saved = LoadRecords();
  ASSERT_EQ(saved.size(), 1u) << "the click's save no longer holds the removed post";
  EXPECT_EQ(+saved[0].postId, 124u);

  // The listener goes on with the post that is left.
  const uint64_t before = checker->RequestCount();
  // The count must pass the value read after the removal, so earlier requests cannot satisfy this
  // wait.
  EXPECT_TRUE(QTest::qWaitFor([&] { return checker->RequestCount() > before; }, 5000));
  EXPECT_EQ(Cell(0, 0), "124");
}

}  // namespace
