#pragma once
// Watched posts numbered 1, 2, ... whose titles are filled with one byte, for tests that only
// need records of a known size and content.
#include <cstring>
#include <memory>

#include "records/watched_posts.h"

inline PostList FilledPosts(size_t count, char fill) {
  PostList posts;
  for (size_t i = 0; i < count; ++i) {
    auto post = std::make_unique<WatchedPost>();
    std::memset(post->info.name, fill, sizeof post->info.name - 1);
    post->info.postId = static_cast<uint32_t>(i + 1);
    posts.push_back(std::move(post));
  }
  return posts;
}
