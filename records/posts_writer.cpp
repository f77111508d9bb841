/*
 * One thread takes the waiting snapshot, writes it with the mutex released and stores the result.
 * The other methods reach it through that mutex and one condition variable, which announces new
 * work and finished work alike. Written or replaced buffers become spares for later snapshots.
 */
#include "records/posts_writer.h"

#include <utility>

namespace {

constexpr size_t kSpares = 3;

}  // namespace

PostsWriter::PostsWriter(Notify notify, WriteFunction write, std::chrono::milliseconds pause)
    : notify(std::move(notify)), write(std::move(write)), pause(pause), thread([this] { Run(); }) {}

PostsWriter::~PostsWriter() {
  {
    std::lock_guard lock(mutex);
    stopping = true;
  }
  changed.notify_all();
  // Run returns only when nothing waits, so this join also sees the last snapshot written.
  thread.join();
}

std::string PostsWriter::SpareBuffer() {
  std::lock_guard lock(mutex);
  if (spares.empty()) return {};
  std::string buffer = std::move(spares.back());
  spares.pop_back();
  return buffer;
}

void PostsWriter::Request(std::string snapshot) {
  {
    std::lock_guard lock(mutex);
    if (waiting) {
      // The writer takes the newest once its pause or its write is over: no need to wake it.
      std::swap(*waiting, snapshot);
      KeepSpare(std::move(snapshot));
      return;
    }
    waiting = std::move(snapshot);
  }
  changed.notify_all();
}

std::optional<PostsWriteResult> PostsWriter::Flush() {
  std::unique_lock lock(mutex);
  // Set only when there is work; raised while idle, it would cost the next request its pause.
  if (!Idle()) hurry = true;
  changed.notify_all();
  changed.wait(lock, [this] { return Idle(); });
  return std::exchange(result, std::nullopt);
}

std::optional<PostsWriteResult> PostsWriter::TakeResult() {
  std::lock_guard lock(mutex);
  return std::exchange(result, std::nullopt);
}

uint64_t PostsWriter::Writes() const {
  std::lock_guard lock(mutex);
  return writes;
}

void PostsWriter::KeepSpare(std::string buffer) {
  if (spares.size() < kSpares) spares.push_back(std::move(buffer));
}

void PostsWriter::Run() {
  std::unique_lock lock(mutex);
  for (;;) {
    changed.wait(lock, [this] { return waiting || stopping; });
    if (!waiting) return;
    changed.wait_for(lock, pause, [this] { return hurry || stopping; });
    std::string snapshot = std::move(*waiting);
    // A moved-from string still counts as a value in the optional, so without this reset Idle
    // would stay false.
    waiting.reset();
    writing = true;
    lock.unlock();
    PostsWriteResult written;
    written.code = write(snapshot, &written.why);
    lock.lock();
    writing = false;
    ++writes;
    KeepSpare(std::move(snapshot));
    result = std::move(written);
    // If a request arrived during the write, `hurry` stays set and Flush gets that one without
    // another pause.
    if (Idle()) hurry = false;
    changed.notify_all();
    // Unlocked, so that `notify` may call TakeResult without deadlock.
    lock.unlock();
    notify();
    lock.lock();
  }
}
