#include "checker/bridge/bridge_forums.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "checker/bridge/engine_detection.h"
#include "records/atomic_file.h"
#include "records/whole_file.h"

// The search for a forum's engine, made by the pool; ended and waited for like a thread.
struct Finding {
  std::unique_ptr<EngineSearch> search;
  bool joinable() const { return search != nullptr; }
  void join() { search.reset(); }
};

struct BridgeForums::Forum {
  ForumLine line;
  const ForumEngine* engine = nullptr;  // named or found
  std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<EngineTopics> topics;
  TopicAnswer unavailable;
  Finding finding;  // last: its requests watch the stop above
};

std::optional<std::string> ReadBridgeConfigFile(const std::string& path) {
  if (KindOf(path) == FileKind::kMissing) return std::nullopt;
  errno = 0;
  auto text = KindOf(path) == FileKind::kRegular ? ReadWholeFile(path) : std::nullopt;
  if (!text) {
    throw BridgeConfigError("cannot read " + path + ": " +
                            (errno != 0 ? std::strerror(errno) : "not a regular file"));
  }
  return text;
}

void WriteBridgeConfigFile(const std::string& path, const std::string& text) {
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
  std::string error;
  if (!WriteFileAtomically(path, text, &error)) {
    throw BridgeConfigError("cannot write " + path + ": " + error);
  }
}

bool BridgeForums::FileState::operator==(const FileState& other) const {
  return exists == other.exists && inode == other.inode && size == other.size &&
         modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
}

BridgeForums::BridgeForums(BridgeForumsOptions options) : options_(std::move(options)) {
  file_ = Look();
  const auto text = ReadBridgeConfigFile(options_.configFile);
  if (!text) {
    options_.tell(options_.configFile +
                  " lists no forums yet; add one with: temoscope-checker --write-setup DIR "
                  "--forum URL --port PORT");
  }
  std::lock_guard guard(lock_);
  Load(text);
  watcher_ = std::thread([this] { Watch(); });
}

BridgeForums::~BridgeForums() {
  Stop();
  watcher_.join();
  for (auto& [path, forum] : forums_) retired_.push_back(forum);
  // Not under the lock: a search's last finding takes it on its way out.
  for (const auto& forum : retired_) {
    if (forum->finding.joinable()) forum->finding.join();
  }
}

void BridgeForums::Stop() {
  std::lock_guard guard(lock_);
  stopping_ = true;
  for (auto& [path, forum] : forums_) {
    *forum->stop = true;
    if (forum->topics) forum->topics->Stop();
    if (forum->finding.joinable()) forum->finding.search->Stop();
  }
  wake_.notify_all();
}

std::optional<ServedForum> BridgeForums::Find(const std::string& path) {
  std::lock_guard guard(lock_);
  const auto found = forums_.find(path);
  if (found == forums_.end()) return std::nullopt;
  return ServedForum{found->second->topics, found->second->unavailable};
}

BridgeForums::FileState BridgeForums::Look() const {
  struct stat info {};
  if (stat(options_.configFile.c_str(), &info) != 0) return {};
  return {true, info.st_ino, info.st_size, info.st_mtim};
}

void BridgeForums::Watch() {
  std::unique_lock guard(lock_);
  while (!wake_.wait_for(guard, options_.lookEvery, [this] { return stopping_; })) {
    const FileState now = Look();
    if (now == file_) continue;
    file_ = now;
    guard.unlock();
    try {
      const auto text = ReadBridgeConfigFile(options_.configFile);
      guard.lock();
      Load(text);
    } catch (const BridgeConfigError& error) {
      options_.tell(std::string(error.what()) + "; the forums are served as they were");
      guard.lock();
    }
  }
}

// Called with the lock held, or before any other thread runs.
void BridgeForums::Load(const std::optional<std::string>& text) {
  const BridgeConfig config = ReadBridgeConfig(text.value_or(""));
  for (const std::string& problem : config.problems) {
    options_.tell(options_.configFile + ", " + problem + " (skipped)");
  }
  std::map<std::string, std::shared_ptr<Forum>> next;
  for (const ForumLine& line : config.forums) {
    const std::string path = DecodedPath(line.path);
    const auto kept = forums_.find(path);
    const bool same = kept != forums_.end() && kept->second->line.site.forum == line.site.forum &&
                      kept->second->line.site.topicUrl == line.site.topicUrl &&
                      (!line.engine || line.engine == kept->second->engine);
    next[path] = same ? kept->second : Start(line);
  }
  for (auto& [path, forum] : forums_) {
    if (next.count(path) && next[path] == forum) continue;
    *forum->stop = true;
    if (forum->topics) forum->topics->Stop();
    // Its search for an engine ends within a second of the stop, and is waited for at the end.
    if (forum->finding.joinable()) retired_.push_back(forum);
  }
  wake_.notify_all();
  forums_ = std::move(next);
}

std::shared_ptr<BridgeForums::Forum> BridgeForums::Start(const ForumLine& line) {
  auto forum = std::make_shared<Forum>();
  forum->line = line;
  if (line.engine) {
    Serve(*forum, *line.engine);
  } else {
    forum->unavailable = FailedAnswer("finding the forum's engine", 503, 10);
    const FetchLimits limits{.timeoutSeconds = options_.timeoutSeconds, .stop = forum->stop.get()};
    // The forum outlives its search, which waits for its finding's call when it ends.
    forum->finding.search = std::make_unique<EngineSearch>(
        line.site.forum, [limits](const std::string& url) { return FetchFromEngine(url, limits); },
        pool_, pacers_.For(line.site.forum),
        [this, at = forum.get()](const EngineDetection& found) { FindEngine(*at, found); });
  }
  return forum;
}

void BridgeForums::Serve(Forum& forum, const ForumEngine& engine) {
  forum.engine = &engine;
  BridgeOptions bridge{&engine, forum.line.site, options_.cacheSeconds, options_.requestsPerSecond,
                       options_.timeoutSeconds};
  const FetchLimits limits{.timeoutSeconds = options_.timeoutSeconds, .stop = forum.stop.get()};
  // The fetch holds the stop flag it watches: the topics may outlive the forum's entry.
  EngineTopics::Log log;
  if (options_.log) {
    log = [log = options_.log, name = forum.line.site.forum](const std::string& line) {
      log(name + ": " + line);
    };
  }
  forum.topics = std::make_shared<EngineTopics>(
      std::move(bridge),
      [limits, stop = forum.stop](const std::string& url) { return FetchFromEngine(url, limits); },
      std::move(log), pool_, pacers_.For(forum.line.site.forum));
}

void BridgeForums::FindEngine(Forum& forum, const EngineDetection& found) {
  const ForumSite& site = forum.line.site;
  std::unique_lock guard(lock_);
  if (*forum.stop || stopping_) return;
  if (found.engine) {
    Serve(forum, *found.engine);
    guard.unlock();
    options_.tell("found " + std::string(found.engine->name) + " at " + site.forum);
    try {
      const auto text = ReadBridgeConfigFile(options_.configFile);
      if (text) {
        const std::string named = WithEngine(*text, forum.line.path, *found.engine);
        if (named != *text) WriteBridgeConfigFile(options_.configFile, named);
      }
    } catch (const BridgeConfigError& error) {
      options_.tell(error.what());
    }
    return;
  }
  options_.tell(found.problem);
  if (!found.outage) {
    forum.unavailable =
        FailedAnswer(found.problem + "; name the engine in " + options_.configFile, 502, 0);
    return;
  }
  const auto retry = options_.retryEvery;
  forum.unavailable = FailedAnswer(found.problem, 503, static_cast<int>(retry.count()));
  forum.finding.search->Restart(EngineSearch::Clock::now() + retry);
}
