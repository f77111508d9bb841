/*
 * Loads posts.dat into the list and turns the list back into the file's bytes. Saving has two
 * halves, copying the records into a buffer and replacing the file with it, so a caller can run
 * them on different threads. The row link is zeroed in both directions, which keeps stale values
 * out of memory and file alike.
 */
#include "records/posts_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "records/atomic_file.h"

namespace {

int ReadRecords(int fd, PostList& posts) {
  struct stat status {};
  if (fstat(fd, &status) != 0) return kPostsCannotOpen;
  constexpr off_t kRecord = sizeof(SPostInfo);
  if (status.st_size < kRecord) return kPostsNothing;
  // Tested before any record is read: 1080 bytes make two records, while 1081 are refused with the
  // list untouched.
  if (status.st_size % kRecord != 0) return kPostsWrongSize;
  for (off_t i = 0; i < status.st_size / kRecord; ++i) {
    auto post = std::make_unique<WatchedPost>();
    // A read that falls short ends the load, but records appended before it stay in `posts`.
    if (read(fd, &post->info, kRecord) != kRecord) return kPostsWrongSize;
    post->info.item = 0;
    posts.push_back(std::move(post));
  }
  return kPostsDone;
}

}  // namespace

int LoadPosts(PostList& posts) {
  const std::string path = InCurrentDirectory("posts.dat");
  const int fd = OpenRegularFile(path);
  if (fd < 0) {
    KeepUnreadableFile(path);
    return kPostsCannotOpen;
  }
  const int result = ReadRecords(fd, posts);
  close(fd);
  if (result != kPostsDone) KeepUnreadableFile(path);
  return result;
}

std::string PostsSnapshot(const PostList& posts, std::string buffer) {
  buffer.clear();
  buffer.reserve(posts.size() * sizeof(SPostInfo));
  for (const auto& post : posts) {
    // Null entries are skipped, so the reserved size is an upper bound.
    if (!post) continue;
    SPostInfo record = post->info;
    record.item = 0;
    buffer.append(reinterpret_cast<const char*>(&record), sizeof record);
  }
  return buffer;
}

int WritePostsFile(std::string_view snapshot, std::string* error) {
  const std::string path = InCurrentDirectory("posts.dat");
  // Nothing of ours to empty: no file yet, or one that is not a regular file and so never ours.
  if (snapshot.empty() && KindOf(path) != FileKind::kRegular) return kPostsNothing;
  return WriteFileAtomically(path, snapshot, error) ? kPostsDone : kPostsCannotOpen;
}

int SavePosts(const PostList& posts, std::string* error) {
  return WritePostsFile(PostsSnapshot(posts), error);
}
