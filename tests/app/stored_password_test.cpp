// The main window with a credential store that answers late or refuses: the window works
// meanwhile, a late password reaches the settings record, and a refusal is told in the status bar.
#include <QSignalSpy>
#include <QStatusBar>
#include <QTableWidget>

#include "settings/Setup_unit.h"
#include "tests/app/main_window_fixture.h"
#include "tests/dialogs/user_input.h"
#include "text/fixed_text.h"

namespace {

// The row of the proxy password in the settings table. The tests set how the fake store behaves
// before Open(), because the window already asks it for the password at the start. They then work
// in the settings window from inside a callback while it is open, and compare three places: the
// table cell, the settings record in use and the store itself.
constexpr int kPasswordRow = 14;

class StoredPasswordTest : public MainWindowTest {
 protected:
  TSetupWnd* Settings() { return wnd->findChild<TSetupWnd*>("SetupWnd"); }
  QTableWidget* Table() { return Settings()->findChild<QTableWidget*>("ValueListEditor1"); }
  // Presses "Настройки" and lets `user` act in the settings window.
  void EditSettings(const std::function<void()>& user) {
    // The window is passed as a function, so it is looked up when RunModal calls it and not before
    // the click.
    RunModal([this] { return Settings(); }, user, [this] { Click("BitBtn3"); });
  }
  std::string PasswordInEffect() { return FieldText(wnd->Settings().setup.proxyPassword); }
};

TEST_F(StoredPasswordTest, TheWindowWorksWhileTheStoreIsSlowAndTheLatePasswordIsUsed) {
  WriteSetup(300, [](SSetupData& setup) { StoreField(setup.proxyLogin, "user"); });
  passwords.stored = "late";
  passwords.slow = true;
  Open();
  ASSERT_EQ(passwords.waiting.size(), 1u);
  EXPECT_EQ(PasswordInEffect(), "");
  bool opened = false;
  EditSettings([&] {
    // Shows that the callback ran at all; otherwise its checks would be skipped without a failure.
    opened = true;
    EXPECT_EQ(Table()->item(kPasswordRow, 1)->text(), "") << "shows what is known";
    passwords.AnswerWaiting();
    EXPECT_EQ(PasswordInEffect(), "late");
    // The table still holds the empty text from before the answer. Closing the window with this
    // button must not put that text over the password that has arrived meanwhile.
    QTest::mouseClick(Settings()->findChild<QPushButton*>("BitBtn3"), Qt::LeftButton);
  });
  EXPECT_TRUE(opened);
  EXPECT_EQ(PasswordInEffect(), "late");
  // Answers whatever has been queued since, and the store must still hold "late" afterwards.
  passwords.AnswerWaiting();
  EXPECT_EQ(passwords.stored, "late");
}

TEST_F(StoredPasswordTest, APasswordTheStoreRefusesIsKeptAndToldOnceInTheStatusBar) {
  WriteSetup(300);
  passwords.failing = true;
  Open();
  // Created after Open(), so it counts only the messages that the edit causes.
  QSignalSpy shown(wnd->statusBar(), &QStatusBar::messageChanged);
  EditSettings([&] {
    QTableWidget* table = Table();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualItemRect(table->item(kPasswordRow, 1)).center());
    // The click on the cell has opened an editor, which indexWidget returns for that cell.
    TypeText(qobject_cast<QLineEdit*>(table->indexWidget(table->model()->index(kPasswordRow, 1))),
             "new");
    QTest::mouseClick(Settings()->findChild<QPushButton*>("BitBtn3"), Qt::LeftButton);
  });
  EXPECT_EQ(PasswordInEffect(), "new");
  EXPECT_EQ(passwords.stored, "");
  ASSERT_EQ(shown.size(), 1);
  EXPECT_EQ(wnd->statusBar()->currentMessage(),
            "Пароль прокси не сохранён в хранилище паролей: the store is locked");
}

}  // namespace
