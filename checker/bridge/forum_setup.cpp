/*
 * Adds a forum to the bridge's list unless it is there already, then writes the program folder
 * that points at the forum's path on the bridge. The engine is settled before anything is written,
 * so a forum whose engine cannot be told throws and leaves both untouched. Each step adds its line
 * to the text returned.
 */
#include "checker/bridge/forum_setup.h"

#include <stdexcept>

#include "checker/bridge/bridge_config.h"
#include "checker/bridge/bridge_config_file.h"
#include "checker/bridge/engine_detection.h"
#include "checker/protocol/server_setup.h"

namespace {

// The engine named, or found from the forum; none when the forum cannot be reached now.
const ForumEngine* EngineOf(const BridgeOptions& bridge, std::string& done) {
  if (bridge.engine) return bridge.engine;
  const FetchLimits limits{.timeoutSeconds = bridge.timeoutSeconds};
  const EngineDetection found = DetectEngine(
      bridge.site.forum, [&limits](const std::string& url) { return FetchFromEngine(url, limits); },
      bridge.requestsPerSecond);
  if (found.engine) {
    done += "found " + std::string(found.engine->name) + " at " + bridge.site.forum + "\n";
  } else if (found.outage) {
    // Only an outage lets a null engine through; the forum is then listed without one.
    done += found.problem + "; the bridge will find the engine when it can\n";
  } else {
    throw std::runtime_error(found.problem);
  }
  return found.engine;
}

}  // namespace

std::string SetUpForum(const ForumSetup& setup, const ServedChecker& checker) {
  std::string done;
  const std::string text = ReadBridgeConfigFile(setup.configFile).value_or("");
  const std::string path = ForumPath(setup.bridge.site.forum);
  const BridgeConfig config = ReadBridgeConfig(text);
  const auto listed = std::find_if(config.forums.begin(), config.forums.end(), [&](const auto& f) {
    return DecodedPath(f.path) == DecodedPath(path);
  });
  // A second run for the same path neither asks the forum nor adds another line, but still writes
  // the folder.
  if (listed != config.forums.end()) {
    done += setup.bridge.site.forum + " is on line " + std::to_string(listed->line) + " of " +
            setup.configFile + " already\n";
  } else {
    const ForumEngine* engine = EngineOf(setup.bridge, done);
    // Written before the folder: if the folder then fails, the forum stays listed and a new run
    // goes on from there.
    WriteBridgeConfigFile(setup.configFile, WithForum(text, setup.bridge.site, engine));
    done += "added " + setup.bridge.site.forum + " to " + setup.configFile + "\n";
  }
  WriteSetupFolder(setup.folder, setup.baseUrl + path, checker);
  return done + "wrote " + setup.folder + "/setup.dat for " + setup.baseUrl + path + "\n";
}
