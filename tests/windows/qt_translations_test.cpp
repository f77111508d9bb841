// Qt's own buttons and menus speak Russian, like the rest of the program.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QRegularExpression>
#include <memory>

namespace {

TEST(QtTranslations, StandardButtonsAreRussian) {
  QMessageBox box(QMessageBox::Question, QStringLiteral("Запрос"), QStringLiteral("Удалить?"),
                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok);
  EXPECT_EQ(box.button(QMessageBox::Yes)->text().remove('&'), "Да");
  EXPECT_EQ(box.button(QMessageBox::No)->text().remove('&'), "Нет");
  EXPECT_EQ(box.button(QMessageBox::Ok)->text().remove('&'), "OK");
}

TEST(QtTranslations, FieldContextMenuIsRussian) {
  QLineEdit field(QStringLiteral("текст"));
  const std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
  const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
  int actions = 0;
  for (const QAction* action : menu->actions()) {
    if (action->isSeparator()) continue;
    ++actions;
    const QString text = action->text().section('\t', 0, 0);  // the shortcut stays Latin
    EXPECT_FALSE(text.contains(latin)) << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("[А-Яа-я]"))))
        << text.toStdString();
  }
  EXPECT_GE(actions, 5);  // undo, redo, cut, copy, paste, delete, select all
}

}  // namespace
