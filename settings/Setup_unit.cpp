#include "settings/Setup_unit.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <span>

#include "resources/pictures.h"
#include "text/cp1251_qt.h"
#include "text/fixed_text.h"
#include "text/whole_number.h"
#include "ui_Setup_unit.h"

namespace {

constexpr int kKeyColumn = 0;
constexpr int kValueColumn = 1;

// What a row holds, and so how it is shown and read back.
enum class RowKind { kText, kNumber, kPassword, kPickList };

// A row and the record's field behind it, by its place and width in the packed record. A number
// that cannot be read is stored as `fallback`; the pick list has no field.
struct SettingsRow {
  const char* key;  // UTF-8
  RowKind kind;
  size_t offset = 0;
  size_t width = 0;
  int32_t fallback = 0;
};

#define SETUP_FIELD(name) offsetof(SSetupData, name), sizeof SSetupData::name

constexpr std::array<SettingsRow, 16> kRows = {{
    {"Адрес скрипта-чекера", RowKind::kText, SETUP_FIELD(checkerUrl)},
    {"Get-переменная поста для скрипта-чекера", RowKind::kText, SETUP_FIELD(checkerPostVar)},
    {"Ключ для получения имени поста", RowKind::kText, SETUP_FIELD(nameKey)},
    {"Ключ для получения количества ответов", RowKind::kText, SETUP_FIELD(repliesKey)},
    {"Адрес скрипта форума", RowKind::kText, SETUP_FIELD(forumUrl)},
    {"Get-gеременная темы", RowKind::kText, SETUP_FIELD(topicVar)},  // Latin "Get-g", then Cyrillic
    {"Get-переменная форума", RowKind::kText, SETUP_FIELD(forumVar)},
    {"Get-переменная сессии", RowKind::kText, SETUP_FIELD(sessionVar)},
    {"Get-переменная первой записи на странице", RowKind::kText, SETUP_FIELD(startVar)},
    {"Доп. get-переменные и их значения", RowKind::kText, SETUP_FIELD(extraVars)},
    {"Интервал проверки (сек)", RowKind::kNumber, SETUP_FIELD(interval), kDefaultInterval},
    {"Прокси", RowKind::kText, SETUP_FIELD(proxyHost)},
    {"Порт прокси", RowKind::kNumber, SETUP_FIELD(proxyPort)},
    {"Логин прокси", RowKind::kText, SETUP_FIELD(proxyLogin)},
    {"Пароль прокси", RowKind::kPassword, SETUP_FIELD(proxyPassword)},
    {"Автоматом добавлять новые темы", RowKind::kPickList},
}};

#undef SETUP_FIELD

constexpr int RowOf(RowKind kind) {
  for (size_t row = 0; row < kRows.size(); ++row) {
    if (kRows[row].kind == kind) return static_cast<int>(row);
  }
  return -1;
}
constexpr int kPasswordRow = RowOf(RowKind::kPassword);
constexpr int kAutoAddRow = RowOf(RowKind::kPickList);

// The bytes of a row's field.
std::span<const char> Field(const SSetupData& record, const SettingsRow& row) {
  return {reinterpret_cast<const char*>(&record) + row.offset, row.width};
}
std::span<char> Field(SSetupData& record, const SettingsRow& row) {
  return {reinterpret_cast<char*>(&record) + row.offset, row.width};
}

int32_t NumberField(const SSetupData& record, const SettingsRow& row) {
  int32_t number;
  std::memcpy(&number, Field(record, row).data(), sizeof number);
  return number;
}
void StoreNumberField(SSetupData& record, const SettingsRow& row, int32_t number) {
  std::memcpy(Field(record, row).data(), &number, sizeof number);
}

// The password row keeps the password here; its shown text is only the mask.
constexpr int kPasswordRole = Qt::UserRole;
// Set once the user has typed a password other than the one shown: only then does saving replace
// the password in effect, which may still be on its way from the store.
constexpr int kTypedRole = Qt::UserRole + 1;
constexpr int kMaskLength = 8;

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
  connect(ui->BitBtn3, &QPushButton::clicked, this, &TSetupWnd::BitBtn3Click);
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
  table.setRowCount(static_cast<int>(kRows.size()));
  table.horizontalHeader()->setHighlightSections(false);
  table.verticalHeader()->setDefaultSectionSize(table.fontMetrics().height() + 6);
  for (int row = 0; row < table.rowCount(); ++row) {
    auto* key = new QTableWidgetItem(QString::fromUtf8(kRows[row].key));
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
  if (!unsaved) LoadSetupFile(access);
  ui->StatusBar1->clearMessage();
  SetupToTable();
  exec();
}

void TSetupWnd::BitBtn3Click() {
  // An edit under way counts, also when the button is pressed without taking the focus: leaving
  // the cell ends the edit with its text.
  ui->ValueListEditor1->setCurrentIndex({});
  TableToSetup();
  if (Save()) accept();
}

bool TSetupWnd::SaveAgain() {
  return !unsaved || Save();
}

bool TSetupWnd::Save() {
  std::string why;
  unsaved = !SaveSetupFile(access, &why);
  if (!unsaved) {
    emit Saved();
    return true;
  }
  const QString message =
      QStringLiteral(
          "Настройки не записаны в setup.dat (%1); они действуют до выхода, запись "
          "будет повторена")
          .arg(QString::fromLocal8Bit(why));
  ui->StatusBar1->showMessage(message);
  emit SaveFailed(message);
  return false;
}

void TSetupWnd::SetupToTable() {
  ShowRecord(access.setup);
  ui->ValueListEditor1->item(kAutoAddRow, kValueColumn)->setText(QStringLiteral("Нет"));
}

void TSetupWnd::ShowRecord(const SSetupData& record) {
  QTableWidget& table = *ui->ValueListEditor1;
  for (int row = 0; row < table.rowCount(); ++row) {
    const SettingsRow& setting = kRows[row];
    QTableWidgetItem& value = *table.item(row, kValueColumn);
    switch (setting.kind) {
      case RowKind::kText:
        value.setText(Cp1251ToQString(FieldText(Field(record, setting))));
        break;
      case RowKind::kNumber:
        // Numbers show as unsigned, so an interval of -1 reads 4294967295.
        value.setText(QString::number(uint32_t(NumberField(record, setting))));
        break;
      case RowKind::kPassword:
        SetPassword(value, Cp1251ToQString(FieldText(Field(record, setting))));
        break;
      case RowKind::kPickList:
        break;
    }
  }
}

void TSetupWnd::TableToSetup() {
  const QTableWidget& table = *ui->ValueListEditor1;
  for (int row = 0; row < table.rowCount(); ++row) {
    const SettingsRow& setting = kRows[row];
    const QTableWidgetItem& value = *table.item(row, kValueColumn);
    switch (setting.kind) {
      case RowKind::kText:
        StoreField(Field(access.setup, setting), TrimBlanks(QStringToCp1251(value.text())));
        break;
      case RowKind::kNumber:
        // Read untrimmed: a blank after the digits makes no number.
        StoreNumberField(access.setup, setting,
                         ReadWholeNumber(QStringToCp1251(value.text())).value_or(setting.fallback));
        break;
      case RowKind::kPassword:
        if (!value.data(kTypedRole).toBool()) break;
        StoreField(Field(access.setup, setting),
                   TrimBlanks(QStringToCp1251(value.data(kPasswordRole).toString())));
        MarkPasswordChanged(*access.password);
        break;
      case RowKind::kPickList:
        break;
    }
  }
  // In effect at once, also when setup.dat cannot be written.
  if (access.changed) access.changed();
}
