#pragma once
// The watched posts in memory, in the order they were added, and the one lock that guards them,
// every record, the settings and the check-now flag.
#include <memory>
#include <mutex>
#include <vector>

#include "records/post_info.h"

class QTreeWidgetItem;

// Who still refers to a record after letting go of the lock (the listener, a queued event, a
// popup, a row) keeps its serial and finds it again by it. Never by postId: a file may hold one
// topic twice, and a topic removed and added again is another record.
using PostSerial = uint64_t;

// A record and its row in the post list; the row and the serial exist only while the program
// runs.
struct WatchedPost {
  WatchedPost();
  SPostInfo info{};
  QTreeWidgetItem* item = nullptr;
  const PostSerial serial;  // never reused during the run
};

using PostList = std::vector<std::unique_ptr<WatchedPost>>;

// The record with this serial, or null once it has been removed; the caller holds the lock.
WatchedPost* FindPost(const PostList& posts, PostSerial serial);
// Whether some record watches this topic; the caller holds the lock.
bool WatchesTopic(const PostList& posts, uint32_t postId);
// Whether some record has news the user has not seen; the caller holds the lock.
bool AnyUnviewed(const PostList& posts);
