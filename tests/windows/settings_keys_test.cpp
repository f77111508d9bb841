// Keys and clicks of the settings window: Enter on the focused save button, and the last row's
// pick list.
#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "dialogs/user_input.h"
#include "settings/Setup_unit.h"
#include "records/setup_file.h"
#include "settings/setup_window_fixture.h"
#include "support/memory_password_store.h"
#include "support/temp_dir.h"
#include "text/fixed_text.h"

namespace {

constexpr int kIntervalRow = 10;
constexpr int kAutoAddRow = 15;

struct SettingsKeysTest : SetupWindowBase {
  SettingsKeysTest() {
    // The base, and with it wnd, is complete before this body runs. The signal fires only when the
    // dialog ends as accepted, so the flag tells a save from a plain close.
    QObject::connect(&wnd, &QDialog::accepted, [this] { accepted = true; });
  }

  bool accepted = false;

  QComboBox* PickList() const {
    // Null unless the last row's value cell holds a combo box; the text rows have a line edit here
    // while being edited.
    return qobject_cast<QComboBox*>(table->indexWidget(table->model()->index(kAutoAddRow, 1)));
  }

  // The popup may appear only after further events, so this waits up to 2000 ms instead of looking
  // once.
  static bool ListOpen(QComboBox* pick) {
    return QTest::qWaitFor([pick] { return pick->view()->isVisible(); }, 2000);
  }
};

TEST_F(SettingsKeysTest, EnterOnTheFocusedSaveButtonSaves) {
  EditSettings([&] {
    ClickCell(kIntervalRow, 1);
    QLineEdit* editor =
        qobject_cast<QLineEdit*>(table->indexWidget(table->model()->index(kIntervalRow, 1)));
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    TypeText(editor, "42");
    // Moving the focus off the cell ends its edit, so 42 is in the table when Return reaches the
    // button.
    BitBtn3->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([this] { return BitBtn3->hasFocus(); }));
    QTest::keyClick(BitBtn3, Qt::Key_Return);
    EXPECT_FALSE(wnd.isVisible());
  });
  EXPECT_TRUE(accepted);
  EXPECT_EQ(int32_t{setup.interval}, 42);
}

TEST_F(SettingsKeysTest, EnterInACellDoesNotCloseTheWindow) {
  EditSettings([&] {
    ClickCell(kIntervalRow, 1);
    QWidget* editor = table->indexWidget(table->model()->index(kIntervalRow, 1));
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Return);
    // Lets the queued end of the edit, and a close if one had been triggered, happen before the
    // check.
    QCoreApplication::processEvents();
    EXPECT_TRUE(wnd.isVisible());
  });
  EXPECT_FALSE(accepted);
}

TEST_F(SettingsKeysTest, TheLastRowOpensItsPickListByClick) {
  EditSettings([&] {
    QComboBox* pick = PickList();
    ASSERT_NE(pick, nullptr);
    ASSERT_EQ(pick->count(), 2);
    EXPECT_EQ(pick->itemText(0), "Да");
    EXPECT_EQ(pick->itemText(1), "Нет");
    EXPECT_EQ(pick->currentText(), "Нет");
    QTest::mouseClick(pick, Qt::LeftButton);
    ASSERT_TRUE(ListOpen(pick));
    // Choosing "Да" changes nothing: the row is read-only.
    QTest::keyClick(pick->view(), Qt::Key_Up);
    // The highlight moves to "Да" in the open list; Return then picks it, and the choice must not
    // stick.
    EXPECT_EQ(pick->view()->currentIndex().row(), 0);
    QTest::keyClick(pick->view(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([pick] { return !pick->view()->isVisible(); }));
    EXPECT_EQ(pick->currentText(), "Нет");
    EXPECT_EQ(table->item(kAutoAddRow, 1)->text(), "Нет");
  });
}

TEST_F(SettingsKeysTest, TheLastRowOpensItsPickListWithAltDown) {
  EditSettings([&] {
    ClickCell(kAutoAddRow - 1, 1);
    // The click leaves the focus in the row above, in its editor if one opened, and the arrow key
    // is sent to that widget as the keyboard would send it.
    QWidget* above = QApplication::focusWidget();
    ASSERT_NE(above, nullptr);
    // The arrow key leads from the row above into the last row, whose list takes the keyboard.
    QTest::keyClick(above, Qt::Key_Down);
    QComboBox* pick = PickList();
    ASSERT_NE(pick, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([pick] { return pick->hasFocus(); }));
    // A plain Down must neither change the value nor open the list; opening takes Alt as well.
    QTest::keyClick(pick, Qt::Key_Down);
    EXPECT_EQ(pick->currentText(), "Нет");
    EXPECT_FALSE(pick->view()->isVisible());
    QTest::keyClick(pick, Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(ListOpen(pick));
    // Escape closes the list without choosing, so the value must be as before.
    QTest::keyClick(pick->view(), Qt::Key_Escape);
    EXPECT_EQ(pick->currentText(), "Нет");
    QTest::keyClick(pick, Qt::Key_Up);  // back to the row above
    EXPECT_EQ(table->currentIndex().row(), kAutoAddRow - 1);
  });
}

}  // namespace
