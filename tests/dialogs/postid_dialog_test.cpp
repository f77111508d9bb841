// The add-post dialog driven as a user would: keys into the real widgets, clicks on Ok and on the
// section list, the close box.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "dialogs/Postid_unit.h"
#include "dialogs/user_input.h"

namespace {

// The leading blanks, and the trailing one of the fourth name, belong to the item texts, which are
// compared exactly.
const char* const kSections[15] = {
    " Вопросы программирования в C++Builder",
    " Работа с базами данных в C++Builder",
    " Технологии COM/DCOM, ActiveX",
    " Работа с внешними устройствами ",
    " Аспекты и идеология профессиональной разработки ПО",
    " Компьютерное железо и системное администрирование",
    " Компьютерный юмор и приколы",
    " Флейм",
    " Программирование на \xD0\xA1++ в Linux",  // Cyrillic Es
    " Документация, книги, help",
    " Закрытый: Примеры программ с дисков и дискет к книгам",
    " Закрытый: Компоненты VCL",
    " Голосование по различным вопросам программирования",
    " Работа сайта",
    " Обсуждение работы форумов",
};
// Runs parallel to kSections: index 3 is forum 14 and index 9 is forum 19. The numbers follow no
// order, so a new section needs its entry at the same place in both.
const uint8_t kNumbers[15] = {3, 4, 16, 14, 15, 17, 11, 13, 18, 19, 10, 9, 7, 6, 5};

// The window comes first because the pointers below are looked up in it while the fixture is
// built; it owns the widgets. One window serves all uses within a test, so what one use leaves
// behind can show up in the next.
struct PostIdFixture : testing::Test {
  TPostIdWnd wnd;
  QLineEdit* Edit1 = wnd.findChild<QLineEdit*>("Edit1");
  QLineEdit* Edit2 = wnd.findChild<QLineEdit*>("Edit2");
  QComboBox* ComboBox1 = wnd.findChild<QComboBox*>("ComboBox1");
  QPushButton* Button1 = wnd.findChild<QPushButton*>("Button1");

  // Runs one modal use: `user` acts on the open dialog, and the result is true when the use ended
  // with an accepted Ok.
  bool Execute(const std::function<void()>& user) {
    return RunModal(wnd, user, [this] { return wnd.Execute(); });
  }

  // The popup has to be open first, so that its rows have places to click. visualRect gives
  // viewport coordinates, which is why the click goes to the viewport and not to the list itself.
  void PickSection(int index) {
    ComboBox1->showPopup();
    QAbstractItemView* list = ComboBox1->view();
    const QRect row = list->visualRect(list->model()->index(index, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
  }

  // Types an id, picks a section and presses Ok; true when the dialog closed.
  bool Confirm(const QString& id, int section, const QString& session = {}) {
    TypeText(Edit1, id);
    // A negative index leaves the section box untouched, for uses without a choice.
    if (section >= 0) PickSection(section);
    TypeText(Edit2, session);
    QTest::mouseClick(Button1, Qt::LeftButton);
    // A refused Ok keeps the dialog open, so its visibility tells the two outcomes apart.
    return !wnd.isVisible();
  }
};

TEST_F(PostIdFixture, LooksAsDesigned) {
  EXPECT_EQ(wnd.objectName(), "PostIdWnd");
  EXPECT_EQ(wnd.windowTitle(), "Введите ид поста");
  EXPECT_EQ(wnd.size(), QSize(360, 165));
  EXPECT_EQ(wnd.windowType(), Qt::Tool);
  EXPECT_TRUE(wnd.windowFlags() & Qt::WindowCloseButtonHint);
  // False only when both bits are clear, so this one check rules out either button.
  EXPECT_FALSE(wnd.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
  EXPECT_EQ(wnd.findChild<QLabel*>("Label2")->text(),
            "Введите номер поста (содержимое get-переменной)");
  EXPECT_EQ(wnd.findChild<QLabel*>("Label3")->text(), "Выберите форум:");
  EXPECT_EQ(wnd.findChild<QLabel*>("Label1")->text(), "Введите, если необходимо, номер сессии:");
  EXPECT_EQ(Button1->text(), "Ok");
  EXPECT_TRUE(Button1->isDefault());
  EXPECT_TRUE(ComboBox1->isEditable());
  ASSERT_EQ(ComboBox1->count(), 15);
  for (int i = 0; i < 15; ++i) {
    EXPECT_EQ(ComboBox1->itemText(i), QString::fromUtf8(kSections[i])) << i;
    EXPECT_EQ(+TPostIdWnd::ForumNumbers[i], kNumbers[i]) << i;
  }
}

TEST_F(PostIdFixture, TabGoesFromOkThroughTheFieldsInOrder) {
  Execute([&] {
    Button1->setFocus();
    // Starting from Ok, four tabs make a full round and end on Ok again. The casts give the list
    // one element type, which the loop needs.
    for (QWidget* next : {static_cast<QWidget*>(Edit1), static_cast<QWidget*>(ComboBox1),
                          static_cast<QWidget*>(Edit2), static_cast<QWidget*>(Button1)}) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      EXPECT_EQ(QApplication::focusWidget(), next) << next->objectName().toStdString();
    }
  });
}

struct IdCase {
  const char* typed;
  std::optional<int32_t> id;  // none: Ok is ignored
};

// GoogleTest finds this by the argument's namespace, so it must stay beside IdCase. Without it a
// failure would show the struct's raw bytes, a pointer among them.
void PrintTo(const IdCase& input, std::ostream* out) {
  *out << '"' << input.typed << '"';
}

struct IdInput : PostIdFixture, testing::WithParamInterface<IdCase> {};

TEST_P(IdInput, OkTakesOnlyANonZeroWholeNumber) {
  const IdCase& input = GetParam();
  bool closed = false;
  // Section 0 is picked for every id, so the id alone decides; when it is taken, forumId is that
  // section's 3.
  const bool confirmed = Execute([&] { closed = Confirm(QString::fromUtf8(input.typed), 0); });
  EXPECT_EQ(closed, input.id.has_value());
  EXPECT_EQ(confirmed, input.id.has_value());
  EXPECT_EQ(wnd.postId, input.id.value_or(0));
  EXPECT_EQ(wnd.forumId, input.id ? 3u : 0u);
}

// "$0" is a well-formed number but still zero, so it is refused; "$FFFFFFFF" reads as -1, which is
// not zero and passes.
INSTANTIATE_TEST_SUITE_P(Ids, IdInput,
                         testing::Values(IdCase{"0", {}}, IdCase{"abc", {}}, IdCase{"12a", {}},
                                         IdCase{"12 ", {}}, IdCase{"", {}},
                                         IdCase{"99999999999", {}}, IdCase{"$0", {}},
                                         IdCase{"12345", 12345}, IdCase{" 42", 42},
                                         IdCase{"-5", -5}, IdCase{"$1F", 31}, IdCase{"x1f", 31},
                                         IdCase{"0X1f", 31}, IdCase{"$FFFFFFFF", -1}));

TEST_F(PostIdFixture, RefusedInputStaysForTheUserToMend) {
  Execute([&] {
    EXPECT_FALSE(Confirm("12a", 4, "77"));
    EXPECT_EQ(Edit1->text(), "12a");
    EXPECT_EQ(Edit2->text(), "77");
    EXPECT_EQ(ComboBox1->currentText(), QString::fromUtf8(kSections[4]));
    EXPECT_EQ(wnd.postId, 0);
    // Removes the a, leaving 12. Section and session are not entered again, so the second Ok shows
    // that the refusal kept them.
    QTest::keyClick(Edit1, Qt::Key_Backspace);
    QTest::mouseClick(Button1, Qt::LeftButton);
    EXPECT_FALSE(wnd.isVisible());
  });
  EXPECT_EQ(wnd.postId, 12);
  EXPECT_EQ(wnd.forumId, 15u);
  EXPECT_EQ(wnd.session, "77");
}

TEST_F(PostIdFixture, EachSectionGivesItsForumNumber) {
  // Four uses of the same window with indexes that jump about, so a section kept from the use
  // before would give the wrong number. The last, index 3, leaves 14.
  for (int section : {9, 14, 8, 3}) {
    ASSERT_TRUE(Execute([&] { Confirm("100", section); })) << section;
    EXPECT_EQ(wnd.forumId, kNumbers[section]) << section;
  }
  EXPECT_EQ(wnd.forumId, 14u);
}

TEST_F(PostIdFixture, WithoutASectionOkIsIgnored) {
  // Starts as true, so the check below also proves that the user's part ran.
  bool closed = true;
  EXPECT_FALSE(Execute([&] { closed = Confirm("42", -1); }));
  EXPECT_FALSE(closed);
  EXPECT_EQ(wnd.postId, 0);
}

TEST_F(PostIdFixture, ASectionFromTheLastUseDoesNotCountOnceItsNameIsCleared) {
  ASSERT_TRUE(Execute([&] { Confirm("42", 9); }));
  bool closed = true;
  EXPECT_FALSE(Execute([&] {
    // Section 9 was confirmed in the use before. The box must open empty, and an Ok without a new
    // choice must not fall back on forum 19.
    EXPECT_EQ(ComboBox1->currentText(), "");
    closed = Confirm("43", -1);
  }));
  EXPECT_FALSE(closed);
  EXPECT_EQ(wnd.postId, 0);
  EXPECT_EQ(wnd.forumId, 0u);
}

// The list starts with no section chosen, in the first use and after an earlier choice alike.
TEST_F(PostIdFixture, FirstDownKeyInTheSectionListChoosesTheFirstSection) {
  // -1 tries the untouched window, 9 one where a section was chosen before. If that choice
  // lingered, Down would move on to the eleventh section and not to the first.
  for (int earlier : {-1, 9}) {
    if (earlier >= 0) {
      ASSERT_TRUE(Execute([&] { Confirm("42", earlier); }));
    }
    ASSERT_TRUE(Execute([&] {
      QTest::keyClicks(Edit1, "42");
      ComboBox1->setFocus();
      QTest::keyClick(ComboBox1, Qt::Key_Down);
      EXPECT_EQ(ComboBox1->currentText(), QString::fromUtf8(kSections[0]));
      QTest::mouseClick(Button1, Qt::LeftButton);
    })) << earlier;
    EXPECT_EQ(wnd.forumId, kNumbers[0]) << earlier;
  }
}

struct TypedSection {
  const char* typed;
  uint32_t forumId;  // 0: not a section
};

void PrintTo(const TypedSection& input, std::ostream* out) {
  *out << '"' << input.typed << '"';
}

struct SectionTyping : PostIdFixture, testing::WithParamInterface<TypedSection> {};

TEST_P(SectionTyping, TypingASectionNameChoosesIt) {
  const bool confirmed = Execute([&] {
    QTest::keyClicks(Edit1, "42");
    // The name is typed into the box's own line edit and nothing is clicked in the list, so Ok has
    // to find the section from the text.
    ComboBox1->lineEdit()->clear();
    TypeText(ComboBox1->lineEdit(), QString::fromUtf8(GetParam().typed));
    QTest::mouseClick(Button1, Qt::LeftButton);
  });
  EXPECT_EQ(confirmed, GetParam().forumId != 0);
  EXPECT_EQ(wnd.forumId, GetParam().forumId);
}

// The name may be typed with or without its outer blanks, but must otherwise match in full:
// another case, an extra mark or only the first word gives no section. "Флейм" is index 7, hence
// forum 13.
INSTANTIATE_TEST_SUITE_P(Names, SectionTyping,
                         testing::Values(TypedSection{"Флейм", 13},
                                         TypedSection{" Работа с внешними устройствами ", 14},
                                         TypedSection{"Работа сайта", 6}, TypedSection{"флейм", 0},
                                         TypedSection{"Флейм!", 0}, TypedSection{"Работа", 0}));

TEST_F(PostIdFixture, SessionIsTakenAsTypedInWindows1251) {
  ASSERT_TRUE(Execute([&] { Confirm("7", 1, " сессия 5 "); }));
  // Each Cyrillic letter is one byte here, where UTF-8 would take two, and the blanks at both ends
  // are kept.
  EXPECT_EQ(wnd.session, "\x20\xF1\xE5\xF1\xF1\xE8\xFF\x20\x35\x20");
  // A confirmed use without a session replaces the earlier one with empty text.
  ASSERT_TRUE(Execute([&] { Confirm("7", 1); }));
  EXPECT_EQ(wnd.session, "");
}

// A bridged forum's sections are not this list's: an address is taken without one, and with one.
TEST_F(PostIdFixture, AnAddressIsTakenWithOrWithoutASection) {
  // The blanks around the address are dropped while those around the session stay. An address
  // leaves postId at 0, the value that no accepted number can have.
  ASSERT_TRUE(Execute([&] { Confirm("  https://forum.example.org/t/как/5 ", -1, " 7 "); }));
  EXPECT_EQ(wnd.address, "https://forum.example.org/t/как/5");
  EXPECT_EQ(wnd.postId, 0);
  EXPECT_EQ(wnd.forumId, 0u);
  EXPECT_EQ(wnd.session, " 7 ");
  // The scheme is recognised in capitals too, and the address is handed on as typed.
  ASSERT_TRUE(Execute([&] { Confirm("HTTP://forum.example.org/t/6", 9); }));
  EXPECT_EQ(wnd.address, "HTTP://forum.example.org/t/6");
  EXPECT_EQ(wnd.forumId, 19u);
  // A number must also clear the address from the use before, or the caller would see both.
  ASSERT_TRUE(Execute([&] { Confirm("77", 0); }));
  EXPECT_EQ(wnd.address, "") << "a number after an address";
  EXPECT_EQ(wnd.postId, 77);
}

TEST_F(PostIdFixture, ARefusalIsToldUnderTheFieldsUntilTheFieldChanges) {
  const QLabel* line = wnd.findChild<QLabel*>("Label4");
  ASSERT_NE(line, nullptr);
  EXPECT_FALSE(Execute([&] {
    EXPECT_FALSE(Confirm("ftp://forum.example.org/t/1", 0));
    EXPECT_EQ(line->text(), "Это не номер темы и не адрес http:// или https://");
    EXPECT_EQ(line->textFormat(), Qt::PlainText);
    EXPECT_TRUE(line->isVisible());
    // One deleted character is enough to clear the message, though the text is still not a valid
    // address.
    QTest::keyClick(Edit1, Qt::Key_End);
    QTest::keyClick(Edit1, Qt::Key_Backspace);
    EXPECT_EQ(line->text(), "");
    Edit1->clear();
    // This one has an accepted scheme and is refused for the user name before the host, so it gets
    // a message of its own.
    EXPECT_FALSE(Confirm("https://user@forum.example.org/t/1", 0));
    EXPECT_EQ(line->text(), "Адрес с именем пользователя или паролем не принимается.");
  }));
  EXPECT_EQ(wnd.address, "");
  // The last refusal was still showing when the use ended; a new use must open without it.
  EXPECT_FALSE(Execute([&] { EXPECT_EQ(line->text(), ""); }));
}

TEST_F(PostIdFixture, EnterInTheIdFieldPressesOk) {
  EXPECT_TRUE(Execute([&] {
    PickSection(6);
    QTest::keyClicks(Edit1, "31337");
    // Return reaches Ok because it is the default button, so the section has to be picked before
    // the key is pressed.
    QTest::keyClick(Edit1, Qt::Key_Return);
  }));
  EXPECT_EQ(wnd.postId, 31337);
  EXPECT_EQ(wnd.forumId, 11u);
}

TEST_F(PostIdFixture, TheCloseBoxEndsWithoutResults) {
  ASSERT_TRUE(Execute([&] { Confirm("5", 2, "s"); }));
  EXPECT_FALSE(Execute([&] {
    // The confirmed use before left text in both fields; the next one must open with them empty
    // and the focus back on the id.
    EXPECT_EQ(Edit1->text(), "");
    EXPECT_EQ(Edit2->text(), "");
    EXPECT_EQ(QApplication::focusWidget(), Edit1);
    // Id and section are both valid, so Ok would have accepted them; only the closing makes the
    // use end without a result.
    QTest::keyClicks(Edit1, "9");
    PickSection(2);
    wnd.close();
  }));
  // These are 0 again, not the 5 and 16 of the confirmed use.
  EXPECT_EQ(wnd.postId, 0);
  EXPECT_EQ(wnd.forumId, 0u);
  EXPECT_EQ(wnd.session, "s");  // left from the confirmed use, as the caller expects
}

}  // namespace
