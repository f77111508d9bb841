#include "dialogs/Postid_unit.h"

#include "text/cp1251_qt.h"
#include "text/fixed_text.h"
#include "text/pasted_address.h"
#include "text/whole_number.h"
#include "ui_Postid_unit.h"

TPostIdWnd::TPostIdWnd(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::PostIdWnd>()) {
  ui->setupUi(this);
  for (const ForumSection& section : kForumSections) {
    ui->ComboBox1->addItem(QString::fromUtf8(section.item));
  }
  setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  connect(ui->Button1, &QPushButton::clicked, this, &TPostIdWnd::Button1Click);
  // A refusal speaks of what was in the field; once that is changed it no longer holds.
  connect(ui->Edit1, &QLineEdit::textEdited, ui->Label4, &QLabel::clear);
}

TPostIdWnd::~TPostIdWnd() = default;

bool TPostIdWnd::Execute() {
  postId = 0;
  forumId = 0;
  address.clear();
  ui->Label4->clear();
  ui->Edit1->setText({});
  ui->Edit2->setText({});
  // No section chosen, so the first Down key picks the first one.
  ui->ComboBox1->setCurrentIndex(-1);
  ui->ComboBox1->setEditText({});
  // The id is what the user came to type.
  ui->Edit1->setFocus();
  return exec() == QDialog::Accepted;
}

void TPostIdWnd::Button1Click() {
  const QString idText = ui->Edit1->text();
  if (idText.isEmpty()) return;
  const int section = ChosenSection();
  const QByteArray typed = idText.toUtf8();
  const std::string_view trimmed = TrimBlanks(std::string_view(typed.data(), typed.size()));
  const PastedAddress reading = ReadPastedAddress(trimmed);
  if (reading == PastedAddress::kAddress) {
    // A bridged forum has no sections of its own: one chosen is kept, none is needed.
    address = trimmed;
    return Accept(section < 0 ? 0 : ForumNumbers[section]);
  }
  if (reading != PastedAddress::kNone) return Refuse(PastedAddressProblem(reading));
  const std::optional<int32_t> id = ReadWholeNumber(QStringToCp1251(idText));
  if (!id) return Refuse("Это не номер темы и не адрес http:// или https://");
  if (section < 0 || *id == 0) return;
  postId = *id;
  Accept(ForumNumbers[section]);
}

void TPostIdWnd::Accept(uint32_t forum) {
  forumId = forum;
  accept();
  session = QStringToCp1251(ui->Edit2->text());
}

void TPostIdWnd::Refuse(const char* why) {
  ui->Label4->setText(QString::fromUtf8(why));
}

// The section whose name the section field shows, blanks around it aside; -1 for none. A section
// picked in an earlier use does not count once its name is gone from the field, and typing a
// section's name picks it.
int TPostIdWnd::ChosenSection() const {
  const QString shown = ui->ComboBox1->currentText().trimmed();
  if (shown.isEmpty()) return -1;
  for (int index = 0; index < ui->ComboBox1->count(); ++index) {
    if (ui->ComboBox1->itemText(index).trimmed() == shown) return index;
  }
  return -1;
}
