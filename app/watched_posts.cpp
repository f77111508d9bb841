/*
 * Linear search by postId; null entries are skipped, the first match wins.
 */
#include "app/watched_posts.h"

WatchedPost* FindPost(const PostList& posts, uint32_t postId) {
  for (const auto& post : posts) {
    if (post && post->info.postId == postId) return post.get();
  }
  return nullptr;
}
