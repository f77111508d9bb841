#pragma once
// posts.dat: nothing but the 540-byte records, back to back, in the order of the list.
#include <mutex>
#include <string>

#include "records/watched_posts.h"

enum PostsFileResult {
  kPostsDone = 0,
  kPostsWrongSize = 1,   // not a whole number of records, or a read broke off
  kPostsCannotOpen = 5,  // cannot open, create or fully write
  kPostsNothing = 6,     // shorter than one record, or no posts to write
};

// Appends the records of posts.dat in the current directory to `posts`. The list is not shared
// yet, so no lock is taken. Anything but a regular file cannot be opened; a regular file that
// cannot be read is kept as posts.dat.bad.
int LoadPosts(PostList& posts);

// Writes every post to posts.dat in the current directory, atomically. When it cannot, `error`
// (if given) says why.
int SavePosts(std::mutex& postsLock, const PostList& posts, std::string* error = nullptr);
