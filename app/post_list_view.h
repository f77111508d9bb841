#pragma once
// The post list as the window shows it: the model's rows under fixed columns, grid lines, one
// row selected at a time, and the post of the selected row.
#include <optional>

#include "records/watched_posts.h"

class PostListModel;
class QTreeView;

class PostListView final {
 public:
  PostListView(QTreeView& list, PostListModel& model);

  // The serial of the selected row's post; none when no row is selected.
  std::optional<PostSerial> Selected() const;

 private:
  QTreeView& list;
  PostListModel& model;
};
