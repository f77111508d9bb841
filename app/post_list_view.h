#pragma once
// The post list: its columns, a row for each watched post with its texts and sign, and the record
// of the selected row.
#include <QIcon>
#include <QList>
#include <mutex>

#include "records/watched_posts.h"

class QTreeWidget;
class QTreeWidgetItem;

class PostListView final {
 public:
  explicit PostListView(QTreeWidget& list);

  // Rows filled before they join the list cost the view no update each.
  void Fill(PostList& posts);
  void Add(WatchedPost& post);
  // The list would select the next row by itself: a second press of "remove" would then remove a
  // topic the user never chose.
  void Remove(WatchedPost& post);
  // The texts a pass changes: the replies, the time of the request and the own replies expected.
  void Refresh(WatchedPost& post);
  void RefreshOwnExpected(WatchedPost& post);
  // Green, or yellow while the post has news the user has not seen.
  void ShowSign(WatchedPost& post, bool unseen);
  // The record of the selected row, found under `lock`; null when none is selected or it is gone.
  WatchedPost* Selected(std::mutex& lock, PostList& posts) const;

 private:
  QTreeWidgetItem* MakeRow(WatchedPost& post);

  QTreeWidget& list;
  QList<QIcon> ImageList3;  // the row signs: green, yellow while news are unseen
};
