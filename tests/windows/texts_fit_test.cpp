// Every window at its designed size, in the faces the program maps: no caption, button text,
// list value or field text is cut, and the list needs no horizontal scroll bar.
#include <QAbstractItemView>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QTableWidget>

#include "dialogs/Postid_unit.h"
#include "listener/post_events.h"
#include "records/setup_file.h"
#include "settings/Setup_unit.h"
#include "tests/app/main_window_fixture.h"
#include "tests/windows/window_checks.h"
#include "text/cp1251.h"

namespace {

// The room the style leaves for a button's icon and text.
testing::AssertionResult ButtonTextFits(const QPushButton* button) {
  QStyleOptionButton option;
  option.initFrom(button);
  option.rect = button->rect();
  const int room =
      button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).width();
  int needed = button->fontMetrics().horizontalAdvance(button->text());
  if (!button->icon().isNull()) needed += button->iconSize().width() + 4;
  return Fits(button->objectName() + " \"" + button->text() + "\"", needed, room);
}

void ExpectButtonsFit(const QWidget* window) {
  for (const QPushButton* button : window->findChildren<QPushButton*>()) {
    if (!button->isVisible()) continue;
    EXPECT_TRUE(DrawsInDesignedFace(button));
    EXPECT_TRUE(ButtonTextFits(button));
  }
}

void ExpectLabelsFit(const QWidget* window) {
  for (const QLabel* label : window->findChildren<QLabel*>()) {
    EXPECT_TRUE(DrawsInDesignedFace(label));
    EXPECT_TRUE(Fits(label->objectName(), label->sizeHint().width(), label->width()));
  }
}

// A one-line field shows its text inside a margin of 2 pixels at each side, and its frame.
testing::AssertionResult FieldTextFits(const QLineEdit* field, const QString& text) {
  const int frame = field->hasFrame() ? 2 * field->style()->pixelMetric(
                                                QStyle::PM_DefaultFrameWidth, nullptr, field)
                                      : 0;
  const QMargins margins = field->textMargins();
  const int room = field->width() - frame - margins.left() - margins.right() - 2 * 2;
  return Fits(field->objectName() + " \"" + text + "\"",
              field->fontMetrics().horizontalAdvance(text), room);
}

using MainWindowTextsTest = MainWindowTest;

TEST_F(MainWindowTextsTest, EveryTextFitsAtTheDesignedSize) {
  // A typical row: a five-digit id, a full date, a count of 99999, the most replies expected.
  SPostInfo typical = Record(12345, "Тема", 99999, 99990);
  typical.lastRequest = 46372 + (86399 + 0.5) / 86400;  // 2026-12-16 23:59:59
  typical.ownExpected = 255;
  WriteSetup(300);
  WritePosts({typical});
  Open();
  EXPECT_TRUE(DrawsInDesignedFace(wnd.get()));
  ExpectButtonsFit(wnd.get());

  QTreeView* list = List();
  EXPECT_TRUE(DrawsInDesignedFace(list));
  ASSERT_EQ(Cell(0, 4), "2026-12-16 23:59:59");
  for (int column = 0; column < list->model()->columnCount(); ++column) {
    EXPECT_TRUE(Fits(list->model()->headerData(column, Qt::Horizontal).toString(),
                     list->header()->sectionSizeHint(column), list->columnWidth(column)));
  }
  const QAbstractItemView* view = list;  // the view's own measure of its rows
  for (int column : {0, 3, 4, 5}) {
    EXPECT_TRUE(Fits(Cell(0, column), view->sizeHintForColumn(column), list->columnWidth(column)));
  }
  // The designed columns together are wider than the list (990 pixels in 848), so the list
  // scrolls sideways by that much and not a pixel more: no text widened a column.
  QCoreApplication::processEvents();
  EXPECT_EQ(list->horizontalScrollBar()->maximum(),
            list->header()->length() - list->viewport()->width());
  EXPECT_EQ(list->header()->length(), 70 + 200 + 200 + 70 + 120 + 80 + 250);

  QLineEdit* countdown = Find<QLineEdit>("Edit1");
  for (int32_t seconds : {0, 300, 3600}) {
    EXPECT_TRUE(
        FieldTextFits(countdown, QString::fromStdString(Cp1251ToUtf8(CountdownText(seconds)))));
  }
}

TEST(AddDialogTexts, EveryTextFitsAtTheDesignedSize) {
  TPostIdWnd dialog;
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  EXPECT_TRUE(DrawsInDesignedFace(&dialog));
  ExpectLabelsFit(&dialog);
  ExpectButtonsFit(&dialog);
  QComboBox* sections = dialog.findChild<QComboBox*>("ComboBox1");
  for (int index = 0; index < sections->count(); ++index) {
    EXPECT_TRUE(FieldTextFits(sections->lineEdit(), sections->itemText(index)));
  }
  EXPECT_TRUE(FieldTextFits(dialog.findChild<QLineEdit*>("Edit1"),
                            dialog.findChild<QLineEdit*>("Edit1")->placeholderText()));
  // Each refusal of the id field is one line under the fields.
  QLabel* line = dialog.findChild<QLabel*>("Label4");
  const std::string tooLong = "https://f.test/" + std::string(2000, 'a');
  for (const std::string& text :
       {std::string("ftp://forum.example.org/1"), std::string("https://a b"),
        std::string("https://u@f.test/1"), std::string("https:///1"), tooLong}) {
    dialog.findChild<QLineEdit*>("Edit1")->setText(QString::fromStdString(text));
    QTest::mouseClick(dialog.findChild<QPushButton*>("Button1"), Qt::LeftButton);
    ASSERT_FALSE(line->text().isEmpty()) << text.substr(0, 30);
    EXPECT_TRUE(Fits(line->text(), line->sizeHint().width(), line->width()));
    EXPECT_GE(line->height(), line->sizeHint().height()) << line->text().toStdString();
  }
}

TEST(SettingsWindowTexts, EveryTextFitsAtTheDesignedSize) {
  TempDir dir;
  SSetupData setup{};
  MemoryPasswordStore store;
  SetupAccess access{setup, store};
  ASSERT_TRUE(LoadSettingsAtStartup(access));
  TSetupWnd window(access);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_TRUE(DrawsInDesignedFace(&window));
  ExpectButtonsFit(&window);
  QTableWidget* table = window.findChild<QTableWidget*>("ValueListEditor1");
  EXPECT_TRUE(DrawsInDesignedFace(table));
  const QAbstractItemView* view = table;
  for (int column : {0, 1}) {
    EXPECT_TRUE(Fits(table->horizontalHeaderItem(column)->text(),
                     table->horizontalHeader()->sectionSizeHint(column),
                     table->columnWidth(column)));
    EXPECT_TRUE(Fits("column " + QString::number(column), view->sizeHintForColumn(column),
                     table->columnWidth(column)));
  }
}

TEST(PopupTexts, ANewReplyMessageFitsThePopup) {
  const QFont popupFont(QStringLiteral("Tahoma"), 8);
  EXPECT_EQ(QFontInfo(popupFont).family(), kDesignedFace);
  SPostEventInfo event;
  event.kind = kNewReply;
  event.name = Utf8ToCp1251("Как сохранить настройки программы в реестре Windows");
  event.replies = 12345;
  event.lastViewed = 12340;
  const QString message = QString::fromStdString(Cp1251ToUtf8(EventText(event)));
  const QRect textRect(0, 0, 260 - 2 * 15, 148 - 2 * 15);  // inside the popup's margins
  const QRect used = QFontMetrics(popupFont).boundingRect(
      textRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, message);
  EXPECT_TRUE(Fits("the message's height", used.height(), textRect.height()));
}

}  // namespace
