#pragma once
#include <mutex>

#include "records/setup_data.h"
#include "records/watched_posts.h"

// The state both threads share. `PostsLock` guards all of it.
struct WatchState {
  std::mutex PostsLock;
  PostList Posts;
  SSetupData Setup{};
  bool CheckNow = false;
};
