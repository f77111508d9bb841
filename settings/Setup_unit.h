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

  // Reads setup.dat again (unless it lacks values in effect), shows the record, and on
  // "Сохранить настройки" stores the table in the record and the file. Any other way of closing
  // drops the edits. When the file cannot be written the window stays open and says why; the
  // values are in effect all the same.
  void EditSettings();
  void SetupToTable();
  void TableToSetup();
  // Writes setup.dat again if an earlier save failed; true when the file holds the values.
  bool SaveAgain();
  bool Unsaved() const { return unsaved; }

 signals:
  // A saved password the credential store would not take, as a line for the user.
  void StoreFailed(const QString& message);
  // setup.dat could not be written (a line for the user), or holds the values again.
  void SaveFailed(const QString& message);
  void Saved();

 private:
  void FormCreate();
  void ShowRecord(const SSetupData& record);
  void BitBtn3Click();
  bool Save();

  SetupAccess access;
  // The record holds values setup.dat lacks: reading the file again would undo them.
  bool unsaved = false;
  std::unique_ptr<Ui::SetupWnd> ui;
};
