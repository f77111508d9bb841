/*
 * Prepares the files and the local checker the main window runs on, and reads results back from
 * its widgets, its post list and the disk. SetUp starts the checker first because WriteSetup needs
 * its address, and sends messages and opened pages into vectors the tests inspect. A test then
 * writes setup, posts and, last, any differing topics before Open builds the window from them.
 * Posts are written and compared as raw record bytes, so the layout of SPostInfo is the file
 * format here.
 */
#include "tests/app/main_window_fixture.h"

#include <QCoreApplication>
#include <filesystem>
#include <fstream>

#include "desktop/desktop_calls.h"
#include "hints/Hint_manager_unit.h"
#include "records/posts_file.h"
#include "records/setup_file.h"
#include "resources/pictures.h"
#include "text/cp1251.h"
#include "text/fixed_text.h"

SPostInfo Record(uint32_t postId, const std::string& name, int32_t replies, int32_t lastViewed,
                 uint8_t unviewed) {
  // The braces initialise the fields not set below, ownExpected among them, so no leftover memory
  // reaches the byte comparison.
  SPostInfo record{};
  StoreField(record.name, Utf8ToCp1251(name));
  record.forumId = 3;
  record.postId = postId;
  record.replies = replies;
  record.lastViewed = lastViewed;
  record.lastRequest = 38000.5;
  record.unviewed = unviewed;
  return record;
}

std::vector<SPostInfo> MainWindowTest::LoadRecords() {
  // The window may have saves pending; before it exists the file can be read straight away.
  if (wnd) wnd->Saves().WaitForSaves();
  PostList posts;
  EXPECT_EQ(LoadPosts(posts), kPostsDone);
  std::vector<SPostInfo> records;
  for (const auto& post : posts) records.push_back(post->info);
  return records;
}

std::string RecordBytes(const std::vector<SPostInfo>& records) {
  std::string bytes;
  for (const SPostInfo& record : records) {
    bytes.append(reinterpret_cast<const char*>(&record), sizeof record);
  }
  return bytes;
}

void MainWindowTest::SetUp() {
  WriteTopics("# no topics\n");
  CheckerOptions options;
  options.topicsFile = dir.File("topics.txt");
  checker = std::make_unique<CheckerServer>(options);
  checker->Start();
  // The answer is read when a message appears, so a test can change it beforehand. Both functions
  // capture this fixture, which is why TearDown has to remove them.
  SetMessageFunction([this](const QString& text, const QString& caption, QMessageBox::Icon icon,
                            QMessageBox::StandardButtons buttons) {
    messages.push_back({text, caption, icon, buttons});
    return answer;
  });
  SetUrlOpener([this](const QByteArray& address) { opened.push_back(QUrl::fromEncoded(address)); });
}

void MainWindowTest::TearDown() {
  wnd.reset();  // stops the listener and takes its popups away
  // Objects given to deleteLater would otherwise wait for an event loop and could outlive this
  // test.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  SetMessageFunction(nullptr);
  SetUrlOpener(nullptr);
}

void MainWindowTest::WriteTopics(const std::string& text) {
  // A new name and a rename, so the checker sees a changed file even within one clock tick.
  std::ofstream(dir.File("topics.new")) << text;
  // The temporary stream above closes at the end of its statement, so the text is complete before
  // the rename.
  std::filesystem::rename(dir.File("topics.new"), dir.File("topics.txt"));
}

void MainWindowTest::WriteSetup(int32_t interval, const std::function<void(SSetupData&)>& change) {
  SSetupData setup{};
  ApplySetupDefaults(setup);
  StoreField(setup.checkerUrl, checker->BaseUrl() + "/forums/post_test.php");
  StoreField(setup.forumUrl, kForumUrl);
  setup.interval = interval;
  // Running last lets the caller override the address and the interval too.
  if (change) change(setup);
  ASSERT_TRUE(SaveSetupFile({setup, passwords}));
}

void MainWindowTest::WritePosts(const std::vector<SPostInfo>& records) {
  WriteBytes(dir.File("posts.dat"), RecordBytes(records));
  // The checker knows every topic as it stands, so the listener finds nothing new; a gone topic
  // stays unknown.
  std::string topics = "# as watched\n";
  for (const SPostInfo& record : records) {
    if (record.replies == -1) continue;
    topics += std::to_string(+record.postId) + '\t' + std::to_string(+record.replies) + "\tT\n";
  }
  WriteTopics(topics);
}

bool MainWindowTest::FileHolds(const std::vector<SPostInfo>& records) {
  if (wnd) wnd->Saves().WaitForSaves();
  return ReadBytes(dir.File("posts.dat")) == RecordBytes(records);
}

void MainWindowTest::Open() {
  wnd = std::make_unique<TmainWnd>(passwords);
  ASSERT_TRUE(wnd->Started());
  wnd->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(wnd.get()));
}

// Returns at once if the field already has text, so it cannot be used to wait for a later pass.
void MainWindowTest::WaitForFirstPass() {
  ASSERT_TRUE(QTest::qWaitFor([this] { return !Countdown().isEmpty(); }, 10000));
}

// QIcon has no equality operator, so both icons are drawn at 16 x 16 and compared as images.
bool MainWindowTest::ShowsSign(const QModelIndex& row, int sign) {
  return row.data(Qt::DecorationRole).value<QIcon>().pixmap(16, 16).toImage() ==
         RowSign(sign).pixmap(16, 16).toImage();
}

void MainWindowTest::SelectRow(int index) {
  QTreeView* list = List();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(Row(index)).center());
  ASSERT_EQ(SelectedRows(), QModelIndexList{Row(index)});
}

void MainWindowTest::DoubleClickRow(int index) {
  QTreeView* list = List();
  const QPoint where = list->visualRect(Row(index)).center();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, where);
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, where);
}

SPostInfo MainWindowTest::Posted(size_t index) {
  const PostList& posts = wnd->Posts().Posts();
  // An index past the end gives an empty record, so the test fails on its values instead of
  // reading out of bounds.
  return index < posts.size() ? posts[index]->info : SPostInfo{};
}

size_t MainWindowTest::PostCount() {
  return wnd->Posts().Posts().size();
}
