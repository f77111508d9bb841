#include "app/post_list_view.h"

#include <QHeaderView>
#include <QTreeView>

#include "app/grid_lines_delegate.h"
#include "app/post_list_model.h"
#include "app/post_row_text.h"

namespace {

constexpr int kColumnWidths[kPostColumnCount] = {70, 200, 200, 70, 120, 80, 250};

}  // namespace

PostListView::PostListView(QTreeView& list, PostListModel& model) : list(list), model(model) {
  list.setModel(&model);
  for (int column = 0; column < kPostColumnCount; ++column) {
    list.setColumnWidth(column, kColumnWidths[column]);
  }
  list.header()->setSectionsClickable(false);
  list.header()->setSectionsMovable(false);
  list.setIconSize(QSize(16, 16));
  list.setItemDelegate(new GridLinesDelegate(&list));
  // The list would select the next row by itself: a second press of "remove" would then remove a
  // topic the user never chose.
  QObject::connect(&model, &QAbstractItemModel::rowsRemoved, &list, [&list] {
    list.setCurrentIndex({});
    list.clearSelection();
  });
}

std::optional<PostSerial> PostListView::Selected() const {
  const QModelIndexList selected = list.selectionModel()->selectedRows();
  if (selected.isEmpty()) return std::nullopt;
  const WatchedPost* post = model.At(selected.front().row());
  if (!post) return std::nullopt;
  return post->serial;
}
