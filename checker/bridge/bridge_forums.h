#pragma once
// The forums one bridge serves, as its bridge.conf lists them: each under a path of its own with
// topics of its own (cache, pace, hold-offs), its engine found when the file names none. A
// changed file is taken up while the bridge runs: forums added are served, forums removed are
// not, and forums left as they were keep what they know.
#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "checker/bridge/bridge_config.h"
#include "checker/bridge/bridge_server.h"
#include "checker/bridge/engine_detection.h"
#include "checker/bridge/host_pacer.h"
#include "checker/bridge/refresh_pool.h"

struct BridgeForumsOptions {
  std::string configFile;
  int cacheSeconds = 60;
  double requestsPerSecond = 1;
  int timeoutSeconds = 20;
  EngineTopics::Log log = {};   // each request and failure, when set
  EngineTopics::Log tell = {};  // what the user should know: engines found, lines skipped
  // Between looks at the file, and before another try at a forum that could not be reached.
  std::chrono::milliseconds lookEvery{1000};
  std::chrono::seconds retryEvery{60};
};

// The file could not be read (a missing file is a list of no forums).
class BridgeConfigError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The file's text; none when there is no file. Throws BridgeConfigError when it cannot be read.
std::optional<std::string> ReadBridgeConfigFile(const std::string& path);
// Writes the whole file, replacing it at once; throws BridgeConfigError.
void WriteBridgeConfigFile(const std::string& path, const std::string& text);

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

 private:
  struct Forum;
  struct FileState {
    bool exists = false;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    bool operator==(const FileState& other) const;
  };

  FileState Look() const;
  void Load(const std::optional<std::string>& text);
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
  FileState file_;
  std::thread watcher_;  // last: starts once the rest is ready
};
