#pragma once
// The settings window: every field of the settings record as a row of named values, copied back
// into the record and setup.dat when the user saves.
#include <QDialog>
#include <memory>

#include "records/setup_file.h"

namespace Ui {
class SetupWnd;
}

class TSetupWnd final : public QDialog {
  Q_OBJECT

 public:
  explicit TSetupWnd(const SetupAccess& access, QWidget* parent = nullptr);
  ~TSetupWnd() override;

  // Reads setup.dat again, shows the record, and on "Сохранить настройки" stores the table in
  // the record and the file. Any other way of closing drops the edits.
  void EditSettings();
  void SetupToTable();
  void TableToSetup();

 signals:
  // A saved password the credential store would not take, as a line for the user.
  void StoreFailed(const QString& message);

 private:
  void FormCreate();
  void ShowRecord(const SSetupData& record);

  SetupAccess access;
  std::unique_ptr<Ui::SetupWnd> ui;
};
