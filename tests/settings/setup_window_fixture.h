#pragma once
// The settings window over a record, its lock, setup.dat in a temporary folder and a password
// store in memory, as at a first start.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <functional>
#include <mutex>

#include "dialogs/user_input.h"
#include "records/setup_file.h"
#include "settings/Setup_unit.h"
#include "support/memory_password_store.h"
#include "support/temp_dir.h"

struct SetupWindowBase : testing::Test {
  TempDir dir;
  SSetupData setup{};
  MemoryPasswordStore store;
  SetupAccess access{setup, store};
  // As at start-up without setup.dat: the defaults, written at once.
  bool started = LoadSettingsAtStartup(access);
  TSetupWnd wnd{access};
  QTableWidget* table = wnd.findChild<QTableWidget*>("ValueListEditor1");
  QPushButton* BitBtn3 = wnd.findChild<QPushButton*>("BitBtn3");

  void EditSettings(const std::function<void()>& user) {
    RunModal(wnd, user, [this] { wnd.EditSettings(); });
  }

  QString Value(int row) const { return table->item(row, 1)->text(); }

  void ClickCell(int row, int column) {
    QTableWidgetItem* item = table->item(row, column);
    table->scrollToItem(item);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(item).center());
  }
};
