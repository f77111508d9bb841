/*
 * Prepares a folder with a setup.dat that points at the running checker and a posts.dat built from
 * its topics. Defaults go in first, then the checker's addresses and parameter names, then the
 * demo's interval, so the later steps override the earlier ones.
 */
#include "checker/demo/demo_folder.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "checker/protocol/server_setup.h"
#include "records/forum_sections.h"
#include "records/posts_file.h"
#include "records/setup_file.h"
#include "text/cp1251.h"
#include "text/day_count.h"
#include "text/fixed_text.h"
#include "text/whole_number.h"

namespace {

constexpr int32_t kDemoInterval = 15;
// A few of the forum's sections, so that every demo row shows a section name.
constexpr uint32_t kDemoSections[] = {3, 4, 11, 13, 18, 19};
// Checked while compiling: a number missing from kForumSections stops the build.
static_assert(std::ranges::all_of(kDemoSections, [](uint32_t number) {
  return std::ranges::any_of(
      kForumSections, [number](const ForumSection& section) { return section.number == number; });
}));

PostList DemoPosts(const TopicTable& topics) {
  PostList posts;
  const double now = NowAsDayCount();
  for (const auto& [id, topic] : topics) {
    // An unreadable count becomes -1, so the one test below drops it together with negative
    // counts.
    const int32_t replies = ReadWholeNumber(topic.countBody).value_or(-1);
    if (topic.gone || topic.title.empty() || replies < 0) continue;
    auto post = std::make_unique<WatchedPost>();
    StoreField(post->info.name, TrimBlanks(Utf8ToCp1251(topic.title)));
    // posts.size() counts only the topics kept, so skipped ones leave no gap: the first post gets
    // section 3, the sixth 19, the seventh 3 again.
    post->info.forumId = kDemoSections[posts.size() % std::size(kDemoSections)];
    post->info.postId = id;
    post->info.replies = replies;
    post->info.lastViewed = replies;
    post->info.lastRequest = now;
    posts.push_back(std::move(post));
  }
  return posts;
}

}  // namespace

void WriteDemoFolder(const std::string& folder, const std::string& baseUrl,
                     const CheckerOptions& options, const TopicTable& topics) {
  SSetupData setup;
  ApplySetupDefaults(setup);
  PointAtChecker(setup, baseUrl, options);
  setup.interval = kDemoInterval;
  const PostList posts = DemoPosts(topics);
  InFolder inFolder(folder);
  SaveSetupHere(setup);
  // With no usable topic, SavePosts is not called at all.
  if (!posts.empty() && SavePosts(posts) != kPostsDone) {
    throw std::runtime_error("cannot write posts.dat in " + folder);
  }
}
