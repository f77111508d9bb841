#include "checker/bridge/bridge_forums.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "checker/bridge/engine_detection.h"
#include "checker/bridge/file_lock.h"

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

BridgeForums::BridgeForums(BridgeForumsOptions options) : options_(std::move(options)) {
  file_ = FileStateOf(options_.configFile);
  const auto text = ReadBridgeConfigFile(options_.configFile);
  if (!text) {
    options_.tell(options_.configFile +
                  " lists no forums yet; paste a topic's address into Temoscope's add dialog, "
                  "or add a forum with: temoscope-checker --write-setup DIR --forum URL --port "
                  "PORT");
  }
  Load(text.value_or(""));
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

void BridgeForums::Watch() {
  std::unique_lock guard(lock_);
  while (!wake_.wait_for(guard, options_.lookEvery, [this] { return stopping_; })) {
    guard.unlock();
    std::unique_lock reading(reading_);
    if (const FileState now = FileStateOf(options_.configFile); !(now == file_)) {
      file_ = now;
      try {
        // Some editors save by deleting the file and writing it again: no file is a pause.
        if (const auto text = ReadBridgeConfigFile(options_.configFile)) {
          Load(*text);
        } else {
          options_.tell(options_.configFile +
                        " is gone; the forums are served as they were until it is back");
        }
      } catch (const BridgeConfigError& error) {
        options_.tell(std::string(error.what()) + "; the forums are served as they were");
      }
    }
    reading.unlock();
    guard.lock();
  }
}

// The text is read and its problems told without the lock: answers wait only for the swap and
// for the start of the forums new to the list.
void BridgeForums::Load(std::string_view text) {
  const BridgeConfig config = ReadBridgeConfig(text);
  // A problem is told once while it stays in the file, and a file of garbage in a few lines.
  // Hashes keep that memory small for any file under the cap.
  constexpr size_t kToldAtOnce = 20;
  std::vector<size_t> problems;
  size_t fresh = 0;
  for (const std::string& problem : config.problems) {
    const size_t hash = std::hash<std::string>{}(problem);
    problems.push_back(hash);
    if (std::binary_search(toldProblems_.begin(), toldProblems_.end(), hash)) continue;
    if (++fresh <= kToldAtOnce) options_.tell(options_.configFile + ", " + problem + " (skipped)");
  }
  if (fresh > kToldAtOnce) {
    options_.tell(options_.configFile + ", and " + std::to_string(fresh - kToldAtOnce) +
                  " more lines skipped");
  }
  std::sort(problems.begin(), problems.end());
  toldProblems_ = std::move(problems);
  std::vector<std::string> paths;
  for (const ForumLine& line : config.forums) paths.push_back(DecodedPath(line.path));

  std::map<std::string, std::shared_ptr<Forum>> before;  // let go of after the lock
  std::lock_guard guard(lock_);
  if (stopping_) return;
  std::map<std::string, std::shared_ptr<Forum>> next;
  for (size_t i = 0; i < config.forums.size(); ++i) {
    const ForumLine& line = config.forums[i];
    const auto kept = forums_.find(paths[i]);
    const bool same = kept != forums_.end() && kept->second->line.site.forum == line.site.forum &&
                      kept->second->line.site.topicUrl == line.site.topicUrl &&
                      (!line.engine || line.engine == kept->second->engine);
    next[paths[i]] = same ? kept->second : Start(line);
  }
  for (auto& [path, forum] : forums_) {
    if (next.count(path) && next[path] == forum) continue;
    *forum->stop = true;
    if (forum->topics) forum->topics->Stop();
    // Its search for an engine ends within a second of the stop, and is waited for at the end.
    if (forum->finding.joinable()) retired_.push_back(forum);
  }
  wake_.notify_all();
  before = std::exchange(forums_, std::move(next));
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
  const BridgeOptions bridge{.engine = &engine,
                             .site = forum.line.site,
                             .cacheSeconds = options_.cacheSeconds,
                             .requestsPerSecond = options_.requestsPerSecond,
                             .timeoutSeconds = options_.timeoutSeconds,
                             .listingSeconds = options_.listingSeconds,
                             .recheckSeconds = options_.recheckSeconds};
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
      // Beside an address being added, by this bridge or another one over the same file.
      std::lock_guard reading(reading_);
      const FileLock held(options_.configFile + ".lock", std::chrono::seconds(5));
      if (!held.Held()) throw BridgeConfigError(held.Problem());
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

void BridgeForums::Add(const ForumSite& site, const ForumEngine& engine) {
  const std::string path = DecodedPath(ForumPath(site.forum));
  std::lock_guard reading(reading_);
  const FileLock held(options_.configFile + ".lock", std::chrono::seconds(5));
  if (!held.Held()) throw BridgeConfigError(held.Problem());
  std::string text = ReadBridgeConfigFile(options_.configFile).value_or("");
  const BridgeConfig config = ReadBridgeConfig(text);
  if (std::none_of(config.forums.begin(), config.forums.end(),
                   [&](const ForumLine& line) { return DecodedPath(line.path) == path; })) {
    text = WithForum(text, site, &engine);
    WriteBridgeConfigFile(options_.configFile, text);
  }
  file_ = FileStateOf(options_.configFile);
  Load(text);
}
