#pragma once
// Writes posts.dat on a thread of its own, so that a change never waits for the disk. A request
// waits a moment before it is written, and requests that come while one waits or is being
// written are merged: only the newest snapshot reaches the file.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "records/posts_file.h"

struct PostsWriteResult {
  int code = kPostsNothing;  // as WritePostsFile gives it
  std::string why;           // what failed, when something did
};

class PostsWriter final {
 public:
  using WriteFunction = std::function<int(std::string_view snapshot, std::string* error)>;
  // Called on the writer's thread after each write; the owner then fetches the result.
  using Notify = std::function<void()>;

  // The pause gathers the changes of a burst (a pass of the listener, say) into one write.
  explicit PostsWriter(Notify notify, WriteFunction write = WritePostsFile,
                       std::chrono::milliseconds pause = std::chrono::seconds(1));
  // Writes what is still waiting first.
  ~PostsWriter();
  PostsWriter(const PostsWriter&) = delete;
  PostsWriter& operator=(const PostsWriter&) = delete;

  // Memory for the next snapshot: a buffer written or replaced before, or an empty one.
  std::string SpareBuffer();
  // Hands over the bytes of the records as they are now (PostsSnapshot); it replaces one that
  // waits, an empty list's too.
  void Request(std::string snapshot);
  // Writes what waits at once and returns when it is on the disk, with the newest result not
  // fetched yet.
  std::optional<PostsWriteResult> Flush();
  // The result of the newest write since the last fetch, if any.
  std::optional<PostsWriteResult> TakeResult();
  // How many snapshots have been handed to the write function.
  uint64_t Writes() const;

 private:
  void Run();
  bool Idle() const { return !waiting && !writing; }
  void KeepSpare(std::string buffer);  // the caller holds the mutex

  const Notify notify;
  const WriteFunction write;
  const std::chrono::milliseconds pause;
  mutable std::mutex mutex;
  std::condition_variable changed;
  std::optional<std::string> waiting;
  // Kept for reuse: as many as a burst has in hand at once (one filled, one waiting, one
  // written), no more.
  std::vector<std::string> spares;
  bool writing = false;
  bool hurry = false;  // someone waits for the disk: no pause
  bool stopping = false;
  std::optional<PostsWriteResult> result;
  uint64_t writes = 0;
  std::thread thread;  // last: starts once everything above exists
};
