#pragma once
// What the listener needs of the main window: the shared state, and the screen work that its
// hand-overs do on the main thread.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "records/watched_posts.h"
#include "records/setup_data.h"

// The state both threads share. `PostsLock` guards all of it.
struct WatchState {
  std::mutex PostsLock;
  PostList Posts;
  SSetupData Setup{};
  bool CheckNow = false;
};

class ListenerHost {
 public:
  virtual ~ListenerHost() = default;
  virtual WatchState& Watch() = 0;

  // Main thread only, while the listener waits.
  virtual void RefreshRow(WatchedPost& post) = 0;    // the replies, time and own-expected columns
  virtual void ShowUnviewed(WatchedPost& post) = 0;  // the yellow row picture
  virtual void UpdateTrayIcon() = 0;
  virtual void SavePosts() = 0;
  // Queues a popup; the popups of a pass appear one after another, 250 ms apart.
  virtual void ShowHint(const std::string& url, const std::string& text,
                        std::optional<PostSerial> post, bool clickable, int picture) = 0;
  virtual void ShowCountdownText(const std::string& text) = 0;
};
