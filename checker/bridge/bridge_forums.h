#pragma once
// The forums one bridge serves, as its bridge.conf lists them: each under a path of its own with
// topics of its own (cache, pace, hold-offs), its engine found when the file names none. A
// changed file is taken up while the bridge runs: forums added are served, forums removed are
// not, and forums left as they were keep what they know. A file that is gone, unreadable or over
// the cap leaves the forums as they were.
#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "checker/bridge/bridge_config.h"
#include "checker/bridge/bridge_config_file.h"
#include "checker/bridge/bridge_server.h"
#include "checker/bridge/engine_detection.h"
#include "checker/bridge/file_state.h"
#include "checker/bridge/host_pacer.h"
#include "checker/bridge/refresh_pool.h"

struct BridgeForumsOptions {
  std::string configFile;
  int cacheSeconds = 60;
  double requestsPerSecond = 1;
  int timeoutSeconds = 20;
  int listingSeconds = 60;
  int recheckSeconds = 3600;
  EngineTopics::Log log = {};   // each request and failure, when set
  EngineTopics::Log tell = {};  // what the user should know: engines found, lines skipped
  // Between looks at the file, and before another try at a forum that could not be reached.
  std::chrono::milliseconds lookEvery{1000};
  std::chrono::seconds retryEvery{60};
};

class BridgeForums final {
 public:
  // Reads the file; throws BridgeConfigError. options.tell must be set.
  explicit BridgeForums(BridgeForumsOptions options);
  ~BridgeForums();
  BridgeForums(const BridgeForums&) = delete;
  BridgeForums& operator=(const BridgeForums&) = delete;

  std::optional<ServedForum> Find(const std::string& path);
  // Asks no engine any more; waiting requests are answered at once.
  void Stop();
  // Lists the forum in the file, when it is not listed yet, and serves it at once. Two bridges
  // never add at the same moment: a lock beside the file is held meanwhile. Throws
  // BridgeConfigError.
  void Add(const ForumSite& site, const ForumEngine& engine);

 private:
  struct Forum;
  void Load(std::string_view text);
  std::shared_ptr<Forum> Start(const ForumLine& line);
  void Serve(Forum& forum, const ForumEngine& engine);
  // What the search for the forum's engine found.
  void FindEngine(Forum& forum, const EngineDetection& found);
  void Watch();

  // The bridge's threads whatever the file lists: enough that a few hanging hosts leave the
  // others served.
  static constexpr size_t kWorkers = 6;

  BridgeForumsOptions options_;
  std::shared_ptr<RefreshPool> pool_ = std::make_shared<RefreshPool>(kWorkers, options_.tell);
  HostPacers pacers_{options_.requestsPerSecond};
  std::mutex lock_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::map<std::string, std::shared_ptr<Forum>> forums_;  // by their decoded paths
  std::vector<std::shared_ptr<Forum>> retired_;           // removed while finding their engine
  // One reading of the file at a time, the watcher's or an added forum's; taken before lock_.
  std::mutex reading_;
  FileState file_;
  std::vector<size_t> toldProblems_;  // hashes of the problems of the last reading, sorted
  std::thread watcher_;               // last: starts once the rest is ready
};
