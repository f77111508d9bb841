// What a change costs the window's thread with 10,000 watched posts: each change is saved the way
// the window saves (a snapshot under the lock, into a buffer of the writer's, handed to the
// writer), 100 changes in quick succession, in a temporary folder. Prints how long each save held
// the thread and how often the writer wrote posts.dat, for the second of two passes: the first
// pass of a run touches the buffers' memory for the first time, which the kernel fills with
// zeros, and its figures go to stderr.
//
// usage: save_bench
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "records/posts_writer.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t kPosts = 10000;
constexpr int kChanges = 100;

PostList ManyPosts() {
  PostList posts;
  for (size_t i = 0; i < kPosts; ++i) {
    auto post = std::make_unique<WatchedPost>();
    std::snprintf(post->info.name, sizeof post->info.name, "Topic %zu", i);
    post->info.postId = static_cast<uint32_t>(i + 1);
    posts.push_back(std::move(post));
  }
  return posts;
}

double Milliseconds(Clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

struct Pass {
  std::vector<double> blocked;  // ms per change, sorted
  uint64_t writes = 0;
  bool saved = false;
};

Pass ChangeAndSave(PostList& posts, PostsWriter& writer) {
  Pass pass;
  const uint64_t writesBefore = writer.Writes();
  for (int change = 0; change < kChanges; ++change) {
    ++posts[static_cast<size_t>(change) * kPosts / kChanges]->info.replies;
    const Clock::time_point start = Clock::now();
    writer.Request(PostsSnapshot(posts, writer.SpareBuffer()));
    pass.blocked.push_back(Milliseconds(Clock::now() - start));
  }
  const auto result = writer.Flush();
  pass.saved = result && result->code == kPostsDone;
  pass.writes = writer.Writes() - writesBefore;
  std::sort(pass.blocked.begin(), pass.blocked.end());
  return pass;
}

double Median(const std::vector<double>& sorted) {
  return (sorted[sorted.size() / 2 - 1] + sorted[sorted.size() / 2]) / 2;
}

}  // namespace

int main() {
  char folder[] = "/tmp/save_bench-XXXXXX";
  if (!mkdtemp(folder) || chdir(folder) != 0) {
    std::perror("save_bench: temporary folder");
    return 1;
  }
  PostList posts = ManyPosts();
  Pass first, second;
  {
    PostsWriter writer([] {});
    first = ChangeAndSave(posts, writer);
    second = ChangeAndSave(posts, writer);
  }
  std::filesystem::remove_all(folder);
  if (!first.saved || !second.saved) {
    std::fprintf(stderr, "save_bench: a pass was not saved\n");
    return 1;
  }
  std::fprintf(stderr, "first pass: blocked %.3f ms at most, %.3f ms median, %llu writes\n",
               first.blocked.back(), Median(first.blocked),
               static_cast<unsigned long long>(first.writes));
  std::printf("save_block_ms_max %.3f\n", second.blocked.back());
  std::printf("save_block_ms_median %.3f\n", Median(second.blocked));
  std::printf("writes_per_100_changes %llu\n", static_cast<unsigned long long>(second.writes));
  return 0;
}
