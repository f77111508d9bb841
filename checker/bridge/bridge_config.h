#pragma once
// bridge.conf: the forums one bridge serves, one a line: its address, then optionally its engine
// and its settings ("topic-url=TEMPLATE"); "#" starts a comment. A line that does not read is
// reported with its number and skipped.
#include <string>
#include <string_view>
#include <vector>

#include "checker/engines/reading/forum_engine.h"

// One bridge serves at most this many forums; lines past them are told together and skipped.
inline constexpr size_t kMostBridgeForums = 1000;

struct ForumLine {
  int line = 0;
  ForumSite site;
  const ForumEngine* engine = nullptr;  // none: to be found from the forum
  std::string path;                     // where the bridge serves it, as ForumPath gives it
};

struct BridgeConfig {
  std::vector<ForumLine> forums;
  std::vector<std::string> problems;  // "line N: why", one a line skipped
};

BridgeConfig ReadBridgeConfig(std::string_view text);

// The forum's place on the bridge, from its address: "/host[:port]/path", unique for every
// forum on a host and the same from one start to the next.
std::string ForumPath(std::string_view forum);
// The path as a request names it once its %XX are decoded.
std::string DecodedPath(std::string_view path);

// $XDG_CONFIG_HOME/temoscope/bridge.conf, or ~/.config/temoscope/bridge.conf.
std::string DefaultBridgeConfig();

// The text with a line for the forum added at its end.
std::string WithForum(std::string_view text, const ForumSite& site, const ForumEngine* engine);
// The text with `engine` named in the line of the forum served at `path`, when that line names
// none; the same text otherwise.
std::string WithEngine(std::string_view text, const std::string& path, const ForumEngine& engine);
