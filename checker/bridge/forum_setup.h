#pragma once
// A forum added to the bridge's list, and a program folder set up to watch it: the forum's line
// in bridge.conf (written once), and setup.dat pointing at the forum's path on the bridge.
#include <string>

#include "checker/bridge/engine_topics.h"
#include "checker/protocol/served_checker.h"

struct ForumSetup {
  std::string configFile;
  std::string folder;
  BridgeOptions bridge;  // the engine, none to find it from the forum, and the pace of asking
  std::string baseUrl;   // where the bridge listens: "http://127.0.0.1:8631"
};

// What was done, a line each; throws std::runtime_error when it cannot be done: bridge.conf
// cannot be read or written, the forum's engine is not one of the bridge's, setup.dat cannot be
// written. A forum that cannot be reached is listed without its engine, for the bridge to find.
std::string SetUpForum(const ForumSetup& setup, const ServedChecker& checker);
