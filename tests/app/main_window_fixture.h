#pragma once
// The real main window in a temporary folder: setup.dat pointing at a checker on 127.0.0.1,
// posts.dat made of chosen records, message boxes and the browser replaced by a log.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <QUrl>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Main.h"
#include "checker/demo/checker_server.h"
#include "support/memory_password_store.h"
#include "support/temp_dir.h"

struct ShownMessage {
  QString text, caption;
  QMessageBox::Icon icon;
  QMessageBox::StandardButtons buttons;
};

// A record as posts.dat holds it; `name` and `session` are UTF-8 here.
SPostInfo Record(uint32_t postId, const std::string& name, int32_t replies, int32_t lastViewed,
                 uint8_t unviewed = 0);
std::string RecordBytes(const std::vector<SPostInfo>& records);

class MainWindowTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The checker's topics, `id<TAB>replies<TAB>title` lines.
  void WriteTopics(const std::string& text);
  // setup.dat with the defaults, the checker's address and `interval`, then `change`.
  void WriteSetup(int32_t interval, const std::function<void(SSetupData&)>& change = {});
  // posts.dat of `records`, and a checker that answers each with its present count. Tests that
  // want changes write their topics afterwards.
  void WritePosts(const std::vector<SPostInfo>& records);
  // posts.dat once the saves asked for so far have landed (the window writes it on a thread of
  // its own): whether it holds exactly these records, and its records.
  bool FileHolds(const std::vector<SPostInfo>& records);
  std::vector<SPostInfo> LoadRecords();
  // Constructs the main window from the files and shows it.
  void Open();
  // Runs events until the listener has shown its first countdown step, i.e. ended a pass.
  void WaitForFirstPass();

  template <typename T>
  T* Find(const char* name) {
    T* widget = wnd->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  QTreeView* List() { return Find<QTreeView>("ListView1"); }
  int RowCount() { return List()->model()->rowCount(); }
  QModelIndex Row(int index) { return List()->model()->index(index, 0); }
  QString Cell(int row, int column) {
    return List()->model()->index(row, column).data().toString();
  }
  QModelIndexList SelectedRows() { return List()->selectionModel()->selectedRows(); }
  static bool ShowsSign(const QModelIndex& row, int sign);
  void Click(const char* button) { QTest::mouseClick(Find<QPushButton>(button), Qt::LeftButton); }
  void SelectRow(int index);
  void DoubleClickRow(int index);
  QString Countdown() { return Find<QLineEdit>("Edit1")->text(); }
  // Fields of the record in memory.
  SPostInfo Posted(size_t index);
  size_t PostCount();

  TempDir dir;
  std::unique_ptr<CheckerServer> checker;
  MemoryPasswordStore passwords;
  std::unique_ptr<TmainWnd> wnd;
  std::vector<ShownMessage> messages;
  QMessageBox::StandardButton answer = QMessageBox::Yes;
  std::vector<QUrl> opened;
};

inline constexpr char kForumUrl[] = "http://forum.test/forums/index.php";
inline constexpr char kCheckingText[] = ">>>>>>>Проверка>>>>>>>>";
