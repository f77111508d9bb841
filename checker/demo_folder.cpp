/*
 * Writes setup.dat and posts.dat for the program in two ways: a demo folder starts from the
 * defaults and gets posts, while a setup folder starts from the setup.dat it already holds. Both
 * enter the folder through InFolder first, because the record functions take no path and work in
 * the current directory. Both then save through SaveSetup, which turns a failed write into an
 * exception.
 */
#include "checker/demo_folder.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>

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
// A section number that kForumSections lacks fails the build instead of giving a row without a
// name.
static_assert(std::ranges::all_of(kDemoSections, [](uint32_t number) {
  return std::ranges::any_of(
      kForumSections, [number](const ForumSection& section) { return section.number == number; });
}));

// The demo keeps no proxy password, so there is nothing to store.
class NoPasswords final : public PasswordStore {
 public:
  // `done` is called before Read returns, and likewise in the other two, so nothing is still
  // pending when the store, a local object, goes away.
  void Read(ReadDone done) override { done(StoredPassword::kAbsent, {}); }
  void Write(const std::string&, ChangeDone done) override { done({}); }
  void Remove(ChangeDone done) override { done({}); }
};

// Back to the previous current directory, however the writing ends.
class InFolder final {
 public:
  // The old directory is remembered before anything changes. If creating or entering the folder
  // throws, the destructor does not run, but the current directory has not moved either.
  explicit InFolder(const std::string& folder) : previous_(std::filesystem::current_path()) {
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
  }
  ~InFolder() {
    // The overload with an error code does not throw for a failed change, which matters because
    // this may run while another exception is unwinding.
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
  }
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

 private:
  std::filesystem::path previous_;
};

// Overwrites only the addresses and parameter names; every other setting keeps its value. Base and
// path are joined without a separator, so the paths must bring their own leading slash.
void PointAtChecker(SSetupData& setup, const std::string& baseUrl, const CheckerOptions& options) {
  StoreField(setup.checkerUrl, baseUrl + options.checkerPath);
  StoreField(setup.checkerPostVar, options.postVar);
  StoreField(setup.nameKey, options.nameKey);
  StoreField(setup.repliesKey, options.repliesKey);
  StoreField(setup.forumUrl, baseUrl + options.forumPath);
  StoreField(setup.topicVar, options.topicVar);
  StoreField(setup.forumVar, options.forumVar);
  StoreField(setup.startVar, options.startVar);
  StoreField(setup.sessionVar, options.sessionVar);
}

// The setup must already be complete, and the current directory must be the target folder.
void SaveSetup(SSetupData& setup, std::mutex& lock) {
  NoPasswords passwords;
  if (!SaveSetupFile({setup, lock, passwords})) {
    throw std::runtime_error("cannot write setup.dat in " +
                             std::filesystem::current_path().string());
  }
}

PostList DemoPosts(const TopicTable& topics) {
  PostList posts;
  const double now = NowAsDayCount();
  for (const auto& [id, topic] : topics) {
    const int32_t replies = ReadWholeNumber(topic.countBody).value_or(-1);
    // Skips topics that are gone, untitled or without a usable count; value_or(-1) above folds
    // unreadable counts into the negative ones.
    if (topic.gone || topic.title.empty() || replies < 0) continue;
    auto post = std::make_unique<WatchedPost>();
    StoreField(post->info.name, TrimBlanks(Utf8ToCp1251(topic.title)));
    post->info.forumId = kDemoSections[posts.size() % std::size(kDemoSections)];
    post->info.postId = id;
    post->info.replies = replies;
    // Both counts start equal, so a difference appears only once the checker reports another
    // number.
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
  std::mutex lock;
  // The current directory belongs to the whole process, so relative paths anywhere in it resolve
  // here until inFolder goes out of scope.
  InFolder inFolder(folder);
  SaveSetup(setup, lock);
  // When no topic qualifies, posts.dat is not written and that is not an error.
  if (!posts.empty() && SavePosts(lock, posts) != kPostsDone) {
    throw std::runtime_error("cannot write posts.dat in " + folder);
  }
}

void WriteSetupFolder(const std::string& folder, const std::string& baseUrl,
                      const CheckerOptions& options) {
  InFolder inFolder(folder);
  SSetupData setup{};
  std::mutex lock;
  NoPasswords passwords;
  // Loaded before the checker's values go in, so that the other settings of an existing setup.dat
  // survive. When it cannot be loaded, the defaults take its place.
  if (!LoadSetupFile({setup, lock, passwords})) ApplySetupDefaults(setup);
  PointAtChecker(setup, baseUrl, options);
  SaveSetup(setup, lock);
}
