#include "records/posts_writer.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <vector>

#include "folder_listing.h"
#include "support/filled_posts.h"
#include "support/temp_dir.h"

namespace {

using std::chrono::hours;
using std::chrono::milliseconds;

// The snapshot of `count` records whose titles are filled with `fill`, made in `buffer`.
std::string Snapshot(size_t count, char fill, std::string buffer = {}) {
  return PostsSnapshot(FilledPosts(count, fill), std::move(buffer));
}

// The real write, held at its start until released; it keeps every snapshot it was given, and
// notes one that changed while it was held.
class HeldWrite {
 public:
  PostsWriter::WriteFunction Function() {
    return [this](std::string_view snapshot, std::string* error) {
      {
        std::unique_lock lock(mutex);
        written.emplace_back(snapshot);
        changed.notify_all();
        changed.wait(lock, [this] { return released; });
        if (snapshot != written.back()) changedWhileHeld = true;
      }
      return WritePostsFile(snapshot, error);
    };
  }
  bool ChangedWhileHeld() {
    std::lock_guard lock(mutex);
    return changedWhileHeld;
  }
  void WaitUntilWriting(size_t count) {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return written.size() >= count; });
  }
  void Release() {
    std::lock_guard lock(mutex);
    released = true;
    changed.notify_all();
  }
  std::vector<std::string> Written() {
    std::lock_guard lock(mutex);
    return written;
  }

 private:
  std::mutex mutex;
  std::condition_variable changed;
  bool released = false;
  bool changedWhileHeld = false;
  std::vector<std::string> written;
};

TEST(PostsWriter, RequestsWhileAWriteIsUnderWayBecomeOneWriteOfTheNewest) {
  TempDir dir;
  HeldWrite held;
  PostsWriter writer([] {}, held.Function(), milliseconds(0));
  writer.Request(Snapshot(2, 'a'));
  held.WaitUntilWriting(1);
  for (char fill = 'b'; fill <= 'z'; ++fill) {
    writer.Request(Snapshot(2, fill, writer.SpareBuffer()));
  }
  held.Release();
  writer.Flush();
  EXPECT_EQ(held.Written(), (std::vector<std::string>{Snapshot(2, 'a'), Snapshot(2, 'z')}));
  EXPECT_FALSE(held.ChangedWhileHeld()) << "a buffer in use was handed out again";
  EXPECT_EQ(writer.Writes(), 2u);
  EXPECT_EQ(ReadBytes(dir.File("posts.dat")), Snapshot(2, 'z'));
}

TEST(PostsWriter, RequestsWithinThePauseBecomeOneWriteAndAFlushEndsThePause) {
  TempDir dir;
  PostsWriter writer([] {}, WritePostsFile, hours(1));
  for (size_t count = 1; count <= 30; ++count) writer.Request(Snapshot(count, 'p'));
  const auto result = writer.Flush();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->code, kPostsDone);
  EXPECT_EQ(writer.Writes(), 1u);
  EXPECT_EQ(ReadBytes(dir.File("posts.dat")), Snapshot(30, 'p'));
  EXPECT_FALSE(writer.Flush()) << "nothing written since the result was fetched";
}

TEST(PostsWriter, WhatWaitsIsWrittenBeforeTheWriterEnds) {
  TempDir dir;
  WriteBytes(dir.File("posts.dat"), Snapshot(1, 'o'));
  {
    PostsWriter writer([] {}, WritePostsFile, hours(1));
    writer.Request(Snapshot(2, 'n'));
  }
  EXPECT_EQ(ReadBytes(dir.File("posts.dat")), Snapshot(2, 'n'));
}

// The list was emptied after a change: the newest state is the empty list, and it reaches the
// file as an empty one; in a folder without posts.dat it creates nothing.
TEST(PostsWriter, AnEmptySnapshotReplacesAWaitingOneAndEmptiesTheFile) {
  TempDir dir;
  WriteBytes(dir.File("posts.dat"), Snapshot(1, 'o'));
  PostsWriter writer([] {}, WritePostsFile, hours(1));
  writer.Request(Snapshot(2, 'n'));
  writer.Request("");
  EXPECT_EQ(writer.Flush()->code, kPostsDone);
  EXPECT_EQ(writer.Writes(), 1u);
  EXPECT_EQ(ReadBytes(dir.File("posts.dat")), "");

  std::filesystem::remove(dir.File("posts.dat"));
  writer.Request("");
  EXPECT_EQ(writer.Flush()->code, kPostsNothing);
  EXPECT_FALSE(Exists(dir.File("posts.dat")));
}

// The owner learns of each write from the writer's thread and fetches the newest result once.
TEST(PostsWriter, AFailedWriteKeepsTheOldFileAndIsToldWithItsReason) {
  TempDir dir;
  std::mutex mutex;
  std::condition_variable changed;
  int notices = 0;
  PostsWriter writer(
      [&] {
        std::lock_guard lock(mutex);
        ++notices;
        changed.notify_all();
      },
      WritePostsFile, milliseconds(0));
  std::filesystem::create_directory(dir.File("posts.dat"));
  writer.Request(Snapshot(1, 'n'));
  {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return notices == 1; });
  }
  const auto failed = writer.TakeResult();
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->code, kPostsCannotOpen);
  EXPECT_NE(failed->why.find("posts.dat"), std::string::npos) << failed->why;
  EXPECT_FALSE(writer.TakeResult());
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("posts.dat")));
  EXPECT_EQ(FolderListing(dir.path()), std::set<std::string>{"posts.dat"});

  std::filesystem::remove(dir.File("posts.dat"));
  writer.Request(Snapshot(1, 'n'));
  const auto saved = writer.Flush();
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->code, kPostsDone);
  EXPECT_EQ(saved->why, "");
}

// Whether a write has begun in `folder`: a file beside posts.dat, or posts.dat of another size.
bool WriteUnderWay(const std::string& folder, size_t oldSize) {
  std::error_code error;
  const auto size = std::filesystem::file_size(folder + "/posts.dat", error);
  return error || size != oldSize || FolderListing(folder).size() > 1;
}

// A process killed while its writer writes: posts.dat is the old file or a new one, never a mix.
// The child writes again and again until the moment a write is seen under way, then is killed.
TEST(PostsWriter, AKillWhileWritingLeavesAWholeFile) {
  TempDir dir;
  const size_t kSize = 2000 * sizeof(SPostInfo);
  const std::string old(kSize, 'o');
  const std::vector<std::string> newer = {std::string(kSize, 'a'), std::string(kSize, 'b')};
  for (int round = 0; round < 3; ++round) {
    for (const std::string& name : FolderListing(dir.path()))
      std::filesystem::remove(dir.File(name));
    WriteBytes(dir.File("posts.dat"), old);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Each write asks for the next one.
      PostsWriter* self = nullptr;
      size_t next = 0;
      PostsWriter writer([] {},
                         [&](std::string_view snapshot, std::string* error) {
                           self->Request(newer[++next % newer.size()]);
                           return WritePostsFile(snapshot, error);
                         },
                         std::chrono::milliseconds(0));
      self = &writer;
      writer.Request(newer[0]);
      for (;;) pause();
    }
    while (!WriteUnderWay(dir.path(), kSize)) {
      ASSERT_EQ(waitpid(child, nullptr, WNOHANG), 0) << "the child ended by itself";
    }
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    const std::string file = ReadBytes(dir.File("posts.dat"));
    EXPECT_TRUE(file == old || file == newer[0] || file == newer[1])
        << "torn: " << file.size() << " bytes";
  }
}

}  // namespace
