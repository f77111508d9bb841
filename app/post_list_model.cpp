/*
 * Keeps the records in rising order of serial and announces each change to those who follow the
 * model. Views learn of it through Qt's model signals, the saves through SaveWanted and the tray
 * through NewsChanged. An answer of the listener enters by UpdatePost, which changes the record at
 * once but only collects the notice; ShowEvents sends the collected notices out when the pass
 * ends. ConnectListener closes the circle by giving the listener the topics again whenever rows
 * come, go or are reset.
 */
#include "app/post_list_model.h"

#include <algorithm>
#include <utility>

#include "app/post_row_text.h"
#include "listener/post_check.h"
#include "resources/pictures.h"
#include "text/cp1251_qt.h"
#include "text/day_count.h"

namespace {

const char* const kColumnHeaders[kPostColumnCount] = {
    "ID поста", "Название поста", "Форум", "Ответы", "Посл. запрос", "Ожидаемые", "Номер сессии"};

}  // namespace

PostListModel::PostListModel(const SSetupData& setup, QObject* parent)
    : QAbstractTableModel(parent), setup(setup), ImageList3{RowSign(0), RowSign(1)} {}

int PostListModel::rowCount(const QModelIndex& parent) const {
  // The table is flat: only the invalid root index has rows. A count under a valid parent would
  // make a tree view show children below each post.
  return parent.isValid() ? 0 : static_cast<int>(posts.size());
}

int PostListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kPostColumnCount;
}

QVariant PostListModel::data(const QModelIndex& index, int role) const {
  // An invalid index has row -1, for which At gives null, so it ends here with an empty value.
  const WatchedPost* post = At(index.row());
  if (!post) return {};
  if (role == Qt::DisplayRole) {
    return Cp1251ToQString(PostColumnText(post->info, static_cast<PostColumn>(index.column())));
  }
  if (role == Qt::DecorationRole && index.column() == kColumnPostId) {
    return ImageList3[post->info.unviewed ? 1 : 0];
  }
  return {};
}

QVariant PostListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
      section >= kPostColumnCount) {
    return {};
  }
  return QString::fromUtf8(kColumnHeaders[section]);
}

int PostListModel::RowOf(PostSerial serial) const {
  // A binary search, correct only while serials rise along the list. It finds the first serial not
  // below the wanted one, and removed posts leave gaps, so the hit must be compared: among 3, 5, 8
  // a search for 6 stops at 8 and gives -1, and one for 9 stops at the end.
  const auto found = std::lower_bound(posts.begin(), posts.end(), serial,
                                      [](const std::unique_ptr<WatchedPost>& post,
                                         PostSerial wanted) { return post->serial < wanted; });
  if (found == posts.end() || (*found)->serial != serial) return -1;
  return static_cast<int>(found - posts.begin());
}

const WatchedPost* PostListModel::Find(PostSerial serial) const {
  // A missing serial needs no test here: RowOf gives -1 and At turns that into null.
  return At(RowOf(serial));
}

const WatchedPost* PostListModel::At(int row) const {
  if (row < 0 || row >= static_cast<int>(posts.size())) return nullptr;
  return posts[static_cast<size_t>(row)].get();
}

bool PostListModel::WatchesTopic(uint32_t postId) const {
  return ::WatchesTopic(posts, postId);
}

bool PostListModel::AnyUnviewed() const {
  return ::AnyUnviewed(posts);
}

std::vector<CheckedTopic> PostListModel::Topics() const {
  std::vector<CheckedTopic> topics;
  topics.reserve(posts.size());
  for (const auto& post : posts) {
    topics.push_back({post->serial, post->info.postId, post->info.replies});
  }
  return topics;
}

void PostListModel::Fill(PostList loaded) {
  beginResetModel();
  posts = std::move(loaded);
  // The other methods follow each pointer without a test, so empty entries must go, and within the
  // reset, before a view can ask for a row.
  std::erase(posts, nullptr);
  endResetModel();
}

void PostListModel::Add(const SPostInfo& info) {
  auto post = std::make_unique<WatchedPost>();
  post->info = info;
  // The new row's number is the old count: after three posts, rows 0 to 2, it is 3.
  const int row = rowCount();
  // Qt requires the announcement before the list changes and the end call after it; views and
  // selections keep their indexes right by this pair.
  beginInsertRows({}, row, row);
  posts.push_back(std::move(post));
  endInsertRows();
  // Sent after the insertion is complete, so a save made at once already contains the post.
  emit SaveWanted();
}

// Not saved by itself: the file keeps the post until the next save.
void PostListModel::Remove(PostSerial serial) {
  const int row = RowOf(serial);
  if (row < 0) return;
  beginRemoveRows({}, row, row);
  posts.erase(posts.begin() + row);
  endRemoveRows();
}

void PostListModel::MarkSeen(PostSerial serial) {
  if (const int row = RowOf(serial); row >= 0) {
    posts[static_cast<size_t>(row)]->info.unviewed = 0;
    ShowSign(row);
  }
  emit NewsChanged();
  emit SaveWanted();
}

void PostListModel::ChangeOwnExpected(PostSerial serial, bool reset) {
  const int row = RowOf(serial);
  if (row < 0) return;
  SPostInfo& info = posts[static_cast<size_t>(row)]->info;
  // A removed topic gets no more replies, so its number of expected ones stays as it is.
  if (info.replies == -1) return;
  info.ownExpected = reset ? 0 : static_cast<uint8_t>(info.ownExpected + 1);
  // Only this cell's text has changed, so only it is announced.
  const QModelIndex cell = index(row, kColumnOwnExpected);
  emit dataChanged(cell, cell, {Qt::DisplayRole});
}

void PostListModel::ShowSign(int row) {
  const QModelIndex cell = index(row, kColumnPostId);
  emit dataChanged(cell, cell, {Qt::DecorationRole});
}

void PostListModel::UpdatePost(PostSerial serial, int32_t newCount) {
  const int row = RowOf(serial);
  if (row < 0) return;
  WatchedPost& post = *posts[static_cast<size_t>(row)];
  // The count before this answer is the one in the record; the call updates the record and reports
  // whether anything was recorded and whether the user is to be told.
  const CountChange change = ApplyNewCount(post.info, post.info.replies, newCount, NowAsDayCount());
  // An answer that records nothing ends here, without repainting, notice or save.
  if (!change.recorded) return;
  // The texts a count changes: the replies, the time of the change and the own replies expected.
  emit dataChanged(index(row, kColumnReplies), index(row, kColumnOwnExpected), {Qt::DisplayRole});
  if (change.notify) {
    const SPostEventInfo event = EventOf(post.info, post.serial, setup, change);
    // A removal is announced, but it does not mark the post unseen.
    if (event.kind != kTopicRemoved) {
      post.info.unviewed = 1;
      ShowSign(row);
    }
    events.push_back(event);
    emit NewsChanged();
  }
  // Also without a notice (own replies, a topic back with its count): the record changed.
  emit SaveWanted();
}

void PostListModel::ShowEvents() {
  for (const SPostEventInfo& event : events) {
    // A removed topic has no page to open.
    const bool clickable = event.kind != kTopicRemoved;
    emit HintWanted(event.url, EventText(event), event.serial, clickable, event.kind);
  }
  // Emptied so that the next pass starts with no notices and none is shown twice.
  events.clear();
}

void ConnectListener(PostListModel& model, CListenerThread& listener) {
  const auto giveTopics = [&model, &listener] { listener.SetTopics(model.Topics()); };
  // Given once directly: the posts filled in before this connection sent their reset signal when
  // the listener was not yet following.
  giveTopics();
  // Both signals carry a parent and a first and last row; the lambda takes none of them, as the
  // whole topic list is sent each time.
  for (const auto change : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved}) {
    QObject::connect(&model, change, &listener, giveTopics);
  }
  QObject::connect(&model, &QAbstractItemModel::modelReset, &listener, giveTopics);
  QObject::connect(&listener, &CListenerThread::Answered, &model, &PostListModel::UpdatePost);
  QObject::connect(&listener, &CListenerThread::PassEnded, &model, &PostListModel::ShowEvents);
}
