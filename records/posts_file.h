#pragma once
// posts.dat: nothing but the 540-byte records, back to back, in the order of the list.
#include <string>
#include <string_view>

#include "records/watched_posts.h"

enum PostsFileResult {
  kPostsDone = 0,
  kPostsWrongSize = 1,   // not a whole number of records, or a read broke off
  kPostsCannotOpen = 5,  // cannot open, create or fully write
  kPostsNothing = 6,     // shorter than one record, or an empty list and no file to empty
};

// Appends the records of posts.dat in the current directory to `posts`. The list is not shared
// yet, so no lock is taken. Anything but a regular file cannot be opened; a regular file that
// cannot be read is kept as posts.dat.bad.
int LoadPosts(PostList& posts);

// The bytes posts.dat would hold: a copy of the records, nothing more, so that the file can be
// written on another thread while the list goes on changing. They go into `buffer`, whose
// memory is reused: memory the process has not touched yet costs more than the copy.
std::string PostsSnapshot(const PostList& posts, std::string buffer = {});

// Replaces posts.dat in the current directory with `snapshot`, atomically. An empty snapshot
// empties an existing posts.dat (0 bytes read back as an empty list), so the removal of the last
// topic stays removed; where no posts.dat exists (a first start) it creates none. When it
// cannot, `error` (if given) says why.
int WritePostsFile(std::string_view snapshot, std::string* error = nullptr);

// Writes every post to posts.dat: the snapshot and its writing at once.
int SavePosts(const PostList& posts, std::string* error = nullptr);
