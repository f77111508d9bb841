#include "app/post_list_view.h"

#include <QHeaderView>
#include <QTreeWidget>

#include "app/grid_lines_delegate.h"
#include "app/post_row.h"
#include "app/post_row_text.h"
#include "resources/pictures.h"
#include "text/cp1251_qt.h"

namespace {

constexpr int kColumnWidths[kPostColumnCount] = {70, 200, 200, 70, 120, 80, 250};
const char* const kColumnHeaders[kPostColumnCount] = {
    "ID поста", "Название поста", "Форум", "Ответы", "Посл. запрос", "Ожидаемые", "Номер сессии"};

void ShowColumn(WatchedPost& post, PostColumn column) {
  post.item->setText(column, Cp1251ToQString(PostColumnText(post.info, column)));
}

}  // namespace

PostListView::PostListView(QTreeWidget& list) : list(list) {
  list.setColumnCount(kPostColumnCount);
  QStringList headers;
  for (const char* header : kColumnHeaders) headers << QString::fromUtf8(header);
  list.setHeaderLabels(headers);
  for (int column = 0; column < kPostColumnCount; ++column) {
    list.setColumnWidth(column, kColumnWidths[column]);
  }
  list.header()->setSectionsClickable(false);
  list.header()->setSectionsMovable(false);
  list.setIconSize(QSize(16, 16));
  list.setItemDelegate(new GridLinesDelegate(&list));
  ImageList3 = {RowSign(0), RowSign(1)};
}

void PostListView::Fill(PostList& posts) {
  QList<QTreeWidgetItem*> rows;
  for (auto& post : posts) {
    if (post) rows << MakeRow(*post);
  }
  list.addTopLevelItems(rows);
}

void PostListView::Add(WatchedPost& post) {
  list.addTopLevelItem(MakeRow(post));
}

void PostListView::Remove(WatchedPost& post) {
  delete post.item;
  post.item = nullptr;
  list.setCurrentItem(nullptr);
  list.clearSelection();
}

QTreeWidgetItem* PostListView::MakeRow(WatchedPost& post) {
  post.item = new PostRow(post.serial);
  for (int column = 0; column < kPostColumnCount; ++column) {
    ShowColumn(post, static_cast<PostColumn>(column));
  }
  ShowSign(post, post.info.unviewed);
  return post.item;
}

void PostListView::Refresh(WatchedPost& post) {
  if (!post.item) return;
  for (PostColumn column : {kColumnReplies, kColumnLastRequest, kColumnOwnExpected}) {
    ShowColumn(post, column);
  }
}

void PostListView::RefreshOwnExpected(WatchedPost& post) {
  if (post.item) ShowColumn(post, kColumnOwnExpected);
}

void PostListView::ShowSign(WatchedPost& post, bool unseen) {
  if (post.item) static_cast<PostRow*>(post.item)->ShowSign(ImageList3[unseen ? 1 : 0]);
}

WatchedPost* PostListView::Selected(std::mutex& lock, PostList& posts) const {
  const QList<QTreeWidgetItem*> selected = list.selectedItems();
  if (selected.isEmpty()) return nullptr;
  const PostSerial serial = static_cast<PostRow*>(selected.front())->Serial();
  std::lock_guard guard(lock);
  return FindPost(posts, serial);
}
