#pragma once
// The watched posts in memory, in the order they were added, and the one lock that guards them,
// every record, the settings and the check-now flag.
#include <memory>
#include <mutex>
#include <vector>

#include "app/post_info.h"

class QTreeWidgetItem;

// A record and its row in the post list; the row exists only while the program runs.
struct WatchedPost {
  SPostInfo info{};
  QTreeWidgetItem* item = nullptr;
};

using PostList = std::vector<std::unique_ptr<WatchedPost>>;

// The record with this postId, or null; the caller holds the lock.
WatchedPost* FindPost(const PostList& posts, uint32_t postId);
