#pragma once
// The watched posts in memory, in the order they were added.
#include <memory>
#include <vector>

#include "records/post_info.h"

// Who refers to a record beyond the moment (the listener, a queued event, a popup, a selected
// row) keeps its serial and finds it again by it. Never by postId: a file may hold one
// topic twice, and a topic removed and added again is another record.
using PostSerial = uint64_t;

// A record and its serial, which exists only while the program runs.
struct WatchedPost {
  WatchedPost();
  SPostInfo info{};
  const PostSerial serial;  // never reused during the run
};

using PostList = std::vector<std::unique_ptr<WatchedPost>>;

// The record with this serial, or null once it has been removed.
WatchedPost* FindPost(const PostList& posts, PostSerial serial);
// Whether some record watches this topic.
bool WatchesTopic(const PostList& posts, uint32_t postId);
// Whether some record has news the user has not seen.
bool AnyUnviewed(const PostList& posts);
