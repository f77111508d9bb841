/*
 * Numbers new records and searches the list from front to back, skipping null entries. A pointer
 * from FindPost is good only while the list holds that record.
 */
#include "records/watched_posts.h"

#include <atomic>

namespace {

std::atomic<PostSerial> lastSerial{0};

}  // namespace

// Atomic, so records made on different threads get different serials.
WatchedPost::WatchedPost() : serial(++lastSerial) {}

WatchedPost* FindPost(const PostList& posts, PostSerial serial) {
  for (const auto& post : posts) {
    if (post && post->serial == serial) return post.get();
  }
  return nullptr;
}

bool WatchesTopic(const PostList& posts, uint32_t postId) {
  for (const auto& post : posts) {
    if (post && post->info.postId == postId) return true;
  }
  return false;
}

bool AnyUnviewed(const PostList& posts) {
  for (const auto& post : posts) {
    if (post && post->info.unviewed) return true;
  }
  return false;
}
