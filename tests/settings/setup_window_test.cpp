// The settings window driven as a user would: clicks into the cells, keys into their editors, the
// save button and the close box, with the record, setup.dat and a password store in memory.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>
#include <cstring>

#include "core/file_size_limit.h"
#include "dialogs/user_input.h"
#include "settings/Setup_unit.h"
#include "settings/setup_window_fixture.h"
#include "support/memory_password_store.h"
#include "support/temp_dir.h"
#include "text/fixed_text.h"

namespace {

// Rows by their place in the table.
enum Row {
  // Zero-based, while failure messages print row + 1: kForumUrl = 4 is reported as row 5.
  kCheckerUrl = 0,
  kForumUrl = 4,
  kExtraVars = 9,
  kInterval = 10,
  kProxyHost = 11,
  kPort = 12,
  kLogin = 13,
  kPassword = 14,
  kAutoAdd = 15
};

// Input helpers over the base window. The tests call them inside the callback given to
// EditSettings, while the window is open and its cells can take clicks.
struct SetupWindowFixture : SetupWindowBase {
  // The cell's open editor, if any.
  QLineEdit* Editor(int row, int column) const {
    // Null when the cell has no widget and also when the widget is of another class, since
    // qobject_cast yields null for both; a combo box in the cell reads as no editor here.
    return qobject_cast<QLineEdit*>(table->indexWidget(table->model()->index(row, column)));
  }

  // Clicks the value cell and types over its text.
  void Type(int row, const QString& text) {
    ClickCell(row, 1);
    QLineEdit* editor = Editor(row, 1);
    ASSERT_NE(editor, nullptr) << "row " << row + 1;
    editor->selectAll();
    // An empty text types nothing over the selection, so this key is what clears the cell for
    // cases such as "".
    QTest::keyClick(editor, Qt::Key_Delete);
    TypeText(editor, text);
  }

  void Save() { QTest::mouseClick(BitBtn3, Qt::LeftButton); }
};

TEST_F(SetupWindowFixture, LooksAsDesigned) {
  ASSERT_TRUE(started);
  EXPECT_EQ(wnd.objectName(), "SetupWnd");
  EXPECT_EQ(wnd.windowTitle(), "Настройки");
  EXPECT_EQ(wnd.size(), QSize(724, 424));
  EXPECT_FALSE(wnd.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
  EXPECT_TRUE(wnd.windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_NE(wnd.minimumSize(), wnd.maximumSize());
  EXPECT_EQ(table->horizontalHeaderItem(0)->text(), "Название параметра");
  EXPECT_EQ(table->horizontalHeaderItem(1)->text(), "Значение параметра");
  EditSettings([&] {
    EXPECT_GE(table->columnWidth(0), 233);
    // The value column fills the rest, and follows the window when it grows.
    EXPECT_GE(table->columnWidth(1), 400);
    EXPECT_EQ(table->columnWidth(0) + table->columnWidth(1), table->viewport()->width());
    wnd.resize(900, 500);
    QCoreApplication::processEvents();
    EXPECT_EQ(table->columnWidth(0) + table->columnWidth(1), table->viewport()->width());
  });
  EXPECT_EQ(table->focusPolicy(), Qt::ClickFocus);
  EXPECT_EQ(BitBtn3->text(), "Сохранить настройки");
  EXPECT_EQ(BitBtn3->size(), QSize(145, 25));
  EXPECT_FALSE(BitBtn3->icon().isNull());
  EXPECT_NE(wnd.findChild<QStatusBar*>("StatusBar1"), nullptr);
  const char* const keys[16] = {"Адрес скрипта-чекера",
                                "Get-переменная поста для скрипта-чекера",
                                "Ключ для получения имени поста",
                                "Ключ для получения количества ответов",
                                "Адрес скрипта форума",
                                "Get-g\xD0\xB5ременная темы",  // Latin "Get-g", then Cyrillic
                                "Get-переменная форума",
                                "Get-переменная сессии",
                                "Get-переменная первой записи на странице",
                                "Доп. get-переменные и их значения",
                                "Интервал проверки (сек)",
                                "Прокси",
                                "Порт прокси",
                                "Логин прокси",
                                "Пароль прокси",
                                "Автоматом добавлять новые темы"};
  ASSERT_EQ(table->rowCount(), 16);
  for (int row = 0; row < 16; ++row) {
    EXPECT_EQ(table->item(row, 0)->text(), QString::fromUtf8(keys[row])) << row + 1;
    // Not cut short: the whole key fits its column.
    EXPECT_LT(table->fontMetrics().horizontalAdvance(table->item(row, 0)->text()),
              table->columnWidth(0))
        << row + 1;
  }
}

TEST_F(SetupWindowFixture, BeforeTheFirstOpeningAndAtItTheTableShowsTheDefaults) {
  const QStringList defaults = {kDefaultCheckerUrl,
                                "post_id",
                                "name",
                                "how_many",
                                kDefaultForumUrl,
                                "t",
                                "f",
                                "s",
                                "st",
                                "act=ST",
                                "300",
                                "",
                                "0",
                                "",
                                "",
                                "Нет"};
  for (int row = 0; row < 16; ++row) EXPECT_EQ(Value(row), defaults[row]) << row + 1;
  EditSettings([&] {
    for (int row = 0; row < 16; ++row) EXPECT_EQ(Value(row), defaults[row]) << row + 1;
  });
}

TEST_F(SetupWindowFixture, SavedValuesAreTrimmedCutAndWrittenToTheFile) {
  const QString longAddress = "http://" + QString(593, 'a');  // 600 characters
  EditSettings([&] {
    Type(kCheckerUrl, "  http://checker.test/forums/post_test.php  ");
    Type(kForumUrl, longAddress);
    Type(kExtraVars, " act=ST&hl=ru");
    Type(kProxyHost, "прокси.тест");
    Type(kPort, "3128");
    Type(kLogin, "  пользователь ");
    Save();
  });
  EXPECT_EQ(FieldText(setup.checkerUrl), "http://checker.test/forums/post_test.php");
  EXPECT_EQ(FieldText(setup.forumUrl), longAddress.left(511).toStdString());
  EXPECT_EQ(FieldText(setup.extraVars), "act=ST&hl=ru");
  // The record keeps Cyrillic in Windows-1251, one byte a letter, so the 11 characters typed are
  // 11 bytes.
  EXPECT_EQ(FieldText(setup.proxyHost), "\xEF\xF0\xEE\xEA\xF1\xE8.\xF2\xE5\xF1\xF2");
  // Unary plus gives the macro a temporary int to refer to instead of the member itself.
  EXPECT_EQ(+setup.proxyPort, 3128);
  EXPECT_EQ(FieldText(setup.proxyLogin), "\xEF\xEE\xEB\xFC\xE7\xEE\xE2\xE0\xF2\xE5\xEB\xFC");
  EXPECT_EQ(+setup.interval, 300);

  const std::string file = ReadBytes(dir.File("setup.dat"));
  ASSERT_EQ(file.size(), sizeof(SSetupData));
  // setup.dat is the record's raw bytes. The two are equal throughout because no password was
  // typed: a password stays in the record but is left out of the file, as a later test checks.
  EXPECT_EQ(file.compare(0, sizeof setup, reinterpret_cast<const char*>(&setup), sizeof setup), 0);
}

TEST_F(SetupWindowFixture, ControlCharactersAroundAValueAreTrimmed) {
  EditSettings([&] {
    ClickCell(kLogin, 1);
    // insert() adds the characters directly; sent as keys, Tab or Return would act on the editor
    // instead. The inner space survives because trimming from the end stops at 0x7F.
    Editor(kLogin, 1)->insert(QString::fromUtf8("\x01\x1f login \x7f\t\r\n"));
    Save();
  });
  // 0x7F is above 32 and stays; everything at or below 32 goes.
  EXPECT_EQ(FieldText(setup.proxyLogin), "login \x7f");
}

struct NumberCase {
  int row;
  const char* typed;
  int32_t stored;
};

// gtest finds this overload by argument-dependent lookup and names a failing case by its row and
// text instead of dumping its bytes.
void PrintTo(const NumberCase& input, std::ostream* out) {
  *out << "row " << input.row + 1 << " \"" << input.typed << '"';
}

struct NumberRows : SetupWindowFixture, testing::WithParamInterface<NumberCase> {};

TEST_P(NumberRows, AreReadUntrimmedWithTheirFallback) {
  const NumberCase& input = GetParam();
  EditSettings([&] {
    Type(input.row, QString::fromUtf8(input.typed));
    Save();
  });
  EXPECT_EQ(input.row == kInterval ? +setup.interval : +setup.proxyPort, input.stored);
}

// Text that is not wholly a number gives the fallback, 300 for the interval and 0 for the port:
// "60 " fails on its trailing space, while " 60" reads as 60. "x3C" is hexadecimal, 3 * 16 + 12 =
// 60, and "4294967295" is above the int32_t maximum of 2147483647, so it too gives 300.
INSTANTIATE_TEST_SUITE_P(
    Numbers, NumberRows,
    testing::Values(NumberCase{kInterval, "abc", 300}, NumberCase{kInterval, "", 300},
                    NumberCase{kInterval, "60 ", 300}, NumberCase{kInterval, " 60", 60},
                    NumberCase{kInterval, "-1", -1}, NumberCase{kInterval, "x3C", 60},
                    NumberCase{kInterval, "4294967295", 300}, NumberCase{kPort, "", 0},
                    NumberCase{kPort, "8080", 8080}, NumberCase{kPort, "80a", 0},
                    NumberCase{kPort, " 3128", 3128}));

// The same 32 bits are stored signed and shown unsigned: -1 appears as 2^32 - 1 and -2 as 2^32 -
// 2. The second opening does not save, so the record still holds -1 afterwards.
TEST_F(SetupWindowFixture, MinusOneIsShownNextTimeAsUnsigned) {
  EditSettings([&] {
    Type(kInterval, "-1");
    Type(kPort, "-2");
    Save();
  });
  EditSettings([&] {
    EXPECT_EQ(Value(kInterval), "4294967295");
    EXPECT_EQ(Value(kPort), "4294967294");
  });
  EXPECT_EQ(+setup.interval, -1);
}

TEST_F(SetupWindowFixture, TheCloseBoxDropsTheEdits) {
  // Start-up has already written the defaults, so this is a full record and not an empty string.
  const std::string fileBefore = ReadBytes(dir.File("setup.dat"));
  EditSettings([&] {
    Type(kCheckerUrl, "http://elsewhere.test/");
    Type(kInterval, "5");
    Type(kPassword, "secret");
    // Unlike the edits above, this text is still in an open editor when the window closes, so both
    // finished and unfinished input are covered.
    ClickCell(kProxyHost, 1);
    TypeText(Editor(kProxyHost, 1), "left open");
    wnd.close();
  });
  EXPECT_EQ(FieldText(setup.checkerUrl), kDefaultCheckerUrl);
  EXPECT_EQ(+setup.interval, 300);
  EXPECT_EQ(store.stored, "");
  EXPECT_EQ(ReadBytes(dir.File("setup.dat")), fileBefore);

  // Not even the editor left open comes back into the next save.
  EditSettings([&] {
    EXPECT_EQ(Value(kCheckerUrl), kDefaultCheckerUrl);
    EXPECT_EQ(Value(kInterval), "300");
    EXPECT_EQ(Value(kProxyHost), "");
    // Saving writes what the table holds, so a leftover edit would show up in the record and in
    // the file's bytes below.
    Save();
  });
  EXPECT_EQ(FieldText(setup.proxyHost), "");
  EXPECT_EQ(ReadBytes(dir.File("setup.dat")), fileBefore);
}

// A full disk: the window stays open with the edits and says why, the values are in effect for
// the run, a reopening shows them rather than the old file's, and the next save writes them.
TEST_F(SetupWindowFixture, AFailedSaveIsToldKeepsTheValuesAndIsTriedAgain) {
  const std::string fileBefore = ReadBytes(dir.File("setup.dat"));
  QSignalSpy failed(&wnd, &TSetupWnd::SaveFailed);
  QSignalSpy saved(&wnd, &TSetupWnd::Saved);
  const QStatusBar* status = wnd.findChild<QStatusBar*>("StatusBar1");
  EditSettings([&] {
    Type(kInterval, "7");
    {
      // The limit is far below the record's size, so the write fails with EFBIG, whose system text
      // is "File too large". The inner block ends the limit before the later save.
      FileSizeLimit fullDisk(100);
      Save();
    }
    EXPECT_TRUE(wnd.isVisible()) << "the edits stay before the user";
    EXPECT_TRUE(status->currentMessage().startsWith("Настройки не записаны в setup.dat"))
        << status->currentMessage().toStdString();
    EXPECT_TRUE(status->currentMessage().contains("File too large"))
        << status->currentMessage().toStdString();
  });
  EXPECT_EQ(+setup.interval, 7) << "in effect for this run";
  EXPECT_TRUE(wnd.Unsaved());
  ASSERT_EQ(failed.count(), 1);
  EXPECT_EQ(failed.at(0).at(0).toString(), status->currentMessage());
  // The failed write must leave the old contents whole, not cut at the limit.
  EXPECT_EQ(ReadBytes(dir.File("setup.dat")), fileBefore);

  EditSettings([&] {
    // Opening normally takes over what the file holds, as AFileChangedMeanwhileIsShown checks;
    // values not yet written must win over it.
    EXPECT_EQ(Value(kInterval), "7") << "not the old file's value";
    EXPECT_TRUE(status->currentMessage().isEmpty());
    Save();
    EXPECT_FALSE(wnd.isVisible());
  });
  EXPECT_FALSE(wnd.Unsaved());
  // One signal for two saves: the failed one must not report Saved.
  EXPECT_EQ(saved.count(), 1);
  SSetupData onDisk{};
  const std::string file = ReadBytes(dir.File("setup.dat"));
  ASSERT_EQ(file.size(), sizeof onDisk);
  std::memcpy(&onDisk, file.data(), sizeof onDisk);
  EXPECT_EQ(+onDisk.interval, 7);
}

TEST_F(SetupWindowFixture, WhatIsTypedCountsEvenIfTheButtonIsPressedWithoutTakingTheFocus) {
  EditSettings([&] {
    ClickCell(kExtraVars, 1);
    // End drops any selection and puts the cursor after "act=ST", so the typing appends rather
    // than replaces.
    QTest::keyClick(Editor(kExtraVars, 1), Qt::Key_End);
    TypeText(Editor(kExtraVars, 1), "&x=1");
    // click() triggers the button without moving the focus, so the editor is still open when the
    // save starts and its text has to be fetched from there.
    BitBtn3->click();
  });
  EXPECT_EQ(FieldText(setup.extraVars), "act=ST&x=1");
}

// A QDialog takes Return as a press of its default button, so the key has to be used up by the
// cell.
TEST_F(SetupWindowFixture, EnterInACellEndsTheEditNotTheWindow) {
  EditSettings([&] {
    Type(kProxyHost, "proxy.test");
    QTest::keyClick(Editor(kProxyHost, 1), Qt::Key_Return);
    // The item view's delegate queues the end of the edit, so events must run before the editor is
    // gone.
    QCoreApplication::processEvents();
    EXPECT_TRUE(wnd.isVisible());
    EXPECT_EQ(Editor(kProxyHost, 1), nullptr);
    EXPECT_EQ(Value(kProxyHost), "proxy.test");
    Save();
  });
  EXPECT_EQ(FieldText(setup.proxyHost), "proxy.test");
}

TEST_F(SetupWindowFixture, AFileChangedMeanwhileIsShown) {
  SSetupData other = setup;
  StoreField(other.topicVar, "topic");
  other.interval = 42;
  WriteBytes(dir.File("setup.dat"),
             std::string_view(reinterpret_cast<const char*>(&other), sizeof other));
  EditSettings([&] {
    EXPECT_EQ(Value(5), "topic");
    EXPECT_EQ(Value(kInterval), "42");
  });
  // The new value must come in by opening alone: no Save runs in this test.
  EXPECT_EQ(+setup.interval, 42);
}

TEST_F(SetupWindowFixture, KeysCannotBeEdited) {
  EditSettings([&] {
    for (int row : {0, 5, int(kPassword), int(kAutoAdd)}) {
      EXPECT_FALSE(table->item(row, 0)->flags() & Qt::ItemIsEditable);
      ClickCell(row, 0);
      // Clicks, F2 and a plain character are the usual ways into an item view's editor, so each is
      // tried.
      QTest::mouseDClick(table->viewport(), Qt::LeftButton, {},
                         table->visualItemRect(table->item(row, 0)).center());
      QTest::keyClick(table, Qt::Key_F2);
      QTest::keyClicks(table, "x");
      EXPECT_EQ(Editor(row, 0), nullptr);
    }
    EXPECT_EQ(table->item(0, 0)->text(), "Адрес скрипта-чекера");
    EXPECT_EQ(table->rowCount(), 16);
  });
}

TEST_F(SetupWindowFixture, TheLastRowAlwaysSaysNo) {
  EditSettings([&] {
    ClickCell(kAutoAdd, 1);
    QTest::keyClick(table, Qt::Key_F2);
    QTest::keyClicks(table, "Da");
    QTest::keyClick(table, Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(Editor(kAutoAdd, 1), nullptr);
    EXPECT_FALSE(table->item(kAutoAdd, 1)->flags() & Qt::ItemIsEditable);
    EXPECT_EQ(Value(kAutoAdd), "Нет");
    // setText() gets past the item flags, which only bind the user. The next opening must still
    // show "Нет".
    table->item(kAutoAdd, 1)->setText("Да");  // even if it somehow changed
    Save();
  });
  EditSettings([&] { EXPECT_EQ(Value(kAutoAdd), "Нет"); });
}

TEST_F(SetupWindowFixture, ThePasswordIsNeverShownButReachesTheStoreOnly) {
  // Set after the fixture's start-up load, so the password can reach the record only through a
  // read made when the window opens.
  store.stored = "old-pass";
  EditSettings([&] {
    EXPECT_EQ(FieldText(setup.proxyPassword), "old-pass");
    const QString shown = Value(kPassword);
    EXPECT_FALSE(shown.isEmpty());
    EXPECT_FALSE(shown.contains("old")) << shown.toStdString();
    EXPECT_FALSE(shown.contains("pass"));
    ClickCell(kPassword, 1);
    QLineEdit* editor = Editor(kPassword, 1);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->echoMode(), QLineEdit::Password);
    // The editor holds the real password and only its echo mode hides it; the cell's own text is a
    // mask.
    EXPECT_EQ(editor->text(), "old-pass");
    editor->selectAll();
    TypeText(editor, " пароль-2 ");
    ClickCell(kLogin, 1);  // leaves the cell
    EXPECT_EQ(Value(kPassword), shown);
    EXPECT_FALSE(Value(kPassword).contains("пароль"));
    Save();
  });
  EXPECT_EQ(store.stored, "\xEF\xE0\xF0\xEE\xEB\xFC-2");
  EXPECT_EQ(FieldText(setup.proxyPassword), store.stored);
  const std::string file = ReadBytes(dir.File("setup.dat"));
  EXPECT_EQ(file.find("\xEF\xE0\xF0\xEE\xEB\xFC"), std::string::npos);
  // The search above would miss an altered or shortened password, so this stretch must be all zero
  // as well.
  EXPECT_EQ(file.substr(2342, 100), std::string(100, '\0'));
}

TEST_F(SetupWindowFixture, AnEmptiedPasswordLeavesTheStore) {
  store.stored = "old-pass";
  EditSettings([&] {
    Type(kPassword, "");
    Save();
  });
  // Remove in the memory store writes an empty string, so this holds whether the window removes
  // the password or writes an empty one.
  EXPECT_EQ(store.stored, "");
  EditSettings([&] { EXPECT_EQ(Value(kPassword), ""); });
}

TEST_F(SetupWindowFixture, ALockedStoreKeepsItsPasswordWhenTheUserSaves) {
  store.stored = "kept";
  // A locked store answers kUnreachable, not kAbsent, so the empty cell does not mean that there
  // is no password, and a save must not act on it.
  store.locked = true;
  EditSettings([&] {
    EXPECT_EQ(Value(kPassword), "");
    ClickCell(kPassword, 1);  // opened and left as it was
    Type(kProxyHost, "proxy.test");
    Save();
  });
  EXPECT_EQ(FieldText(setup.proxyHost), "proxy.test");
  EXPECT_EQ(store.stored, "kept");

  store.locked = false;
  EditSettings([&] { EXPECT_FALSE(Value(kPassword).isEmpty()); });
  EXPECT_EQ(FieldText(setup.proxyPassword), "kept");
}

TEST_F(SetupWindowFixture, APasswordArrivingWhileTheWindowIsOpenIsKept) {
  store.stored = "late";
  // Slow keeps the read in the store's queue, so the window opens before the password is known.
  store.slow = true;
  EditSettings([&] {
    EXPECT_EQ(Value(kPassword), "");
    store.AnswerWaiting();
    Type(kLogin, "user");
    Save();
  });
  // The store is still slow, so whatever the save asked of it waits until this call.
  store.AnswerWaiting();
  EXPECT_EQ(FieldText(setup.proxyPassword), "late");
  EXPECT_EQ(FieldText(setup.proxyLogin), "user");
  EXPECT_EQ(store.stored, "late");
}

TEST_F(SetupWindowFixture, APasswordTheStoreRefusesStaysInEffectAndIsReportedOnce) {
  QSignalSpy reports(&wnd, &TSetupWnd::StoreFailed);
  store.failing = true;
  EditSettings([&] {
    Type(kPassword, "new");
    Save();
  });
  EXPECT_EQ(FieldText(setup.proxyPassword), "new");
  EXPECT_EQ(store.stored, "");
  ASSERT_EQ(reports.size(), 1);
  // The text after the colon is the store's own reason, passed on unchanged; the memory store
  // gives the same one for failing as for locked.
  EXPECT_EQ(reports[0][0].toString(),
            "Пароль прокси не сохранён в хранилище паролей: the store is locked");
  // The store has nothing to give back, yet the mask must show that the password is still in the
  // record.
  EditSettings([&] { EXPECT_FALSE(Value(kPassword).isEmpty()); });
  EXPECT_EQ(reports.size(), 1) << "closing without saving tries nothing";
}

}  // namespace
