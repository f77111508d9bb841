#include "settings/Setup_unit.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <algorithm>
#include <array>
#include <mutex>

#include "resources/pictures.h"
#include "text/cp1251.h"
#include "text/fixed_text.h"
#include "text/whole_number.h"
#include "ui_Setup_unit.h"

namespace {

constexpr int kKeyColumn = 0;
constexpr int kValueColumn = 1;
constexpr int kIntervalRow = 10;
constexpr int kPortRow = 12;
constexpr int kPasswordRow = 14;
constexpr int kAutoAddRow = 15;

const std::array<const char*, 16> kKeys = {
    "Адрес скрипта-чекера",
    "Get-переменная поста для скрипта-чекера",
    "Ключ для получения имени поста",
    "Ключ для получения количества ответов",
    "Адрес скрипта форума",
    "Get-gеременная темы",
    "Get-переменная форума",
    "Get-переменная сессии",
    "Get-переменная первой записи на странице",
    "Доп. get-переменные и их значения",
    "Интервал проверки (сек)",
    "Прокси",
    "Порт прокси",
    "Логин прокси",
    "Пароль прокси",
    "Автоматом добавлять новые темы",
};

// The password row keeps the password here; its shown text is only the mask.
constexpr int kPasswordRole = Qt::UserRole;
// Set once the user has typed a password other than the one shown: only then does saving replace
// the password in effect, which may still be on its way from the store.
constexpr int kTypedRole = Qt::UserRole + 1;
constexpr int kMaskLength = 8;

// Every plain text row with its field (the password row is apart). The record is packed, but char
// arrays have alignment 1, so the references are sound.
template <typename Record, typename Visit>
void ForEachTextRow(Record& record, Visit&& visit) {
  visit(0, record.checkerUrl);
  visit(1, record.checkerPostVar);
  visit(2, record.nameKey);
  visit(3, record.repliesKey);
  visit(4, record.forumUrl);
  visit(5, record.topicVar);
  visit(6, record.forumVar);
  visit(7, record.sessionVar);
  visit(8, record.startVar);
  visit(9, record.extraVars);
  visit(11, record.proxyHost);
  visit(13, record.proxyLogin);
}

QString Shown(const std::string& cp1251) {
  return QString::fromStdString(Cp1251ToUtf8(cp1251));
}
std::string Typed(const QString& text) {
  return Utf8ToCp1251(text.toStdString());
}

// The same number of mask characters for every password, so not even its length shows.
QString Mask(const QString& password) {
  if (password.isEmpty()) return {};
  const QChar mask(QApplication::style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter));
  return QString(kMaskLength, mask);
}

void SetPassword(QTableWidgetItem& item, const QString& password) {
  item.setData(kPasswordRole, password);
  item.setData(kTypedRole, false);
  item.setText(Mask(password));
}

// Edits the password hidden, and hands the table the password itself.
class PasswordDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                        const QModelIndex&) const override {
    auto* editor = new QLineEdit(parent);
    editor->setEchoMode(QLineEdit::Password);
    editor->setFrame(false);
    return editor;
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    static_cast<QLineEdit*>(editor)->setText(index.data(kPasswordRole).toString());
  }
  void setModelData(QWidget* editor, QAbstractItemModel* model,
                    const QModelIndex& index) const override {
    const QString password = static_cast<QLineEdit*>(editor)->text();
    if (password == index.data(kPasswordRole).toString()) return;
    model->setData(index, true, kTypedRole);
    model->setData(index, password, kPasswordRole);
    model->setData(index, Mask(password), Qt::DisplayRole);
  }
};

// The last row's pick list: it opens by click, Alt+Down or F4, but the row is read-only, so it
// keeps saying "Нет"; the arrow keys move through the table as in every other row.
class PickList final : public QComboBox {
 public:
  explicit PickList(QWidget* parent) : QComboBox(parent) {
    addItems({QStringLiteral("Да"), QStringLiteral("Нет")});
    setCurrentIndex(kAlwaysChosen);
    setFrame(false);
    setFocusPolicy(Qt::ClickFocus);  // like the table, which Tab does not reach
    connect(this, &QComboBox::currentIndexChanged, this, [this](int index) {
      if (index != kAlwaysChosen) setCurrentIndex(kAlwaysChosen);
    });
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    const bool arrow = event->key() == Qt::Key_Up || event->key() == Qt::Key_Down;
    if (arrow && !(event->modifiers() & Qt::AltModifier)) {
      event->ignore();  // goes on to the table
      return;
    }
    QComboBox::keyPressEvent(event);
  }
  void wheelEvent(QWheelEvent* event) override { event->ignore(); }

 private:
  static constexpr int kAlwaysChosen = 1;  // "Нет"
};

}  // namespace

TSetupWnd::TSetupWnd(const SetupAccess& access, QWidget* parent)
    : QDialog(parent), access(access), ui(std::make_unique<Ui::SetupWnd>()) {
  ui->setupUi(this);
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  ui->BitBtn3->setIcon(ButtonGlyph(Glyph::SaveSettings));
  connect(ui->BitBtn3, &QPushButton::clicked, this, &QDialog::accept);
  FormCreate();
  access.password->onStoreFailed = [this](const std::string& error) {
    emit StoreFailed(QStringLiteral("Пароль прокси не сохранён в хранилище паролей: ") +
                     QString::fromStdString(error));
  };
}

TSetupWnd::~TSetupWnd() {
  access.password->onStoreFailed = nullptr;
}

// Qt draws every widget through a backing store, so the table and the status bar cannot flicker
// and need nothing for it here.
void TSetupWnd::FormCreate() {
  QTableWidget& table = *ui->ValueListEditor1;
  table.setRowCount(static_cast<int>(kKeys.size()));
  table.horizontalHeader()->setHighlightSections(false);
  table.verticalHeader()->setDefaultSectionSize(table.fontMetrics().height() + 6);
  for (int row = 0; row < table.rowCount(); ++row) {
    auto* key = new QTableWidgetItem(QString::fromUtf8(kKeys[row]));
    key->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    table.setItem(row, kKeyColumn, key);
    auto* value = new QTableWidgetItem;
    value->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
    table.setItem(row, kValueColumn, value);
  }
  // Every key stays readable whatever the font: the column is widened when it must be. The value
  // column takes the rest of the width.
  table.resizeColumnToContents(kKeyColumn);
  table.setColumnWidth(kKeyColumn, std::max(233, table.columnWidth(kKeyColumn) + 8));
  table.setItemDelegateForRow(kPasswordRow, new PasswordDelegate(&table));

  // The last row is a pick list nobody can change; nothing reads it.
  QTableWidgetItem& autoAdd = *table.item(kAutoAddRow, kValueColumn);
  autoAdd.setText(QStringLiteral("Нет"));
  autoAdd.setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  auto* pickList = new PickList(&table);
  table.setIndexWidget(table.model()->index(kAutoAddRow, kValueColumn), pickList);
  // Reached with the arrow keys, the list takes the keyboard, so Alt+Down opens it there too.
  connect(table.selectionModel(), &QItemSelectionModel::currentChanged, pickList,
          [pickList](const QModelIndex& current) {
            if (current.row() == kAutoAddRow && current.column() == kValueColumn) {
              pickList->setFocus();
            }
          });

  SSetupData defaults;
  ApplySetupDefaults(defaults);
  ShowRecord(defaults);
}

void TSetupWnd::EditSettings() {
  LoadSetupFile(access);
  SetupToTable();
  if (exec() != QDialog::Accepted) return;
  TableToSetup();
  SaveSetupFile(access);
}

void TSetupWnd::SetupToTable() {
  std::lock_guard lock(access.lock);
  ShowRecord(access.setup);
  ui->ValueListEditor1->item(kAutoAddRow, kValueColumn)->setText(QStringLiteral("Нет"));
}

void TSetupWnd::ShowRecord(const SSetupData& record) {
  QTableWidget& table = *ui->ValueListEditor1;
  ForEachTextRow(record, [&table](int row, const auto& field) {
    table.item(row, kValueColumn)->setText(Shown(FieldText(field)));
  });
  SetPassword(*table.item(kPasswordRow, kValueColumn), Shown(FieldText(record.proxyPassword)));
  // Both numbers show as unsigned, so an interval of -1 reads 4294967295.
  table.item(kIntervalRow, kValueColumn)->setText(QString::number(uint32_t(record.interval)));
  table.item(kPortRow, kValueColumn)->setText(QString::number(uint32_t(record.proxyPort)));
}

void TSetupWnd::TableToSetup() {
  const QTableWidget& table = *ui->ValueListEditor1;
  const auto value = [&table](int row) { return table.item(row, kValueColumn); };
  std::lock_guard lock(access.lock);
  ForEachTextRow(access.setup, [&value](int row, auto& field) {
    StoreField(field, TrimBlanks(Typed(value(row)->text())));
  });
  if (value(kPasswordRow)->data(kTypedRole).toBool()) {
    const QString password = value(kPasswordRow)->data(kPasswordRole).toString();
    StoreField(access.setup.proxyPassword, TrimBlanks(Typed(password)));
    MarkPasswordChanged(*access.password);
  }
  // Numbers are read untrimmed: a blank after the digits makes no number.
  access.setup.interval =
      ReadWholeNumber(Typed(value(kIntervalRow)->text())).value_or(kDefaultInterval);
  access.setup.proxyPort = ReadWholeNumber(Typed(value(kPortRow)->text())).value_or(0);
}
