#pragma once
// The bridge's modes: serving one forum or the forums of bridge.conf until SIGINT or SIGTERM,
// and reading a topic's id from its address.
#include <string>

#include "checker/bridge/engine_topics.h"
#include "checker/protocol/served_checker.h"

// The forum at the root paths; its engine is found first when `bridge` names none. Throws
// std::runtime_error when no engine is found or the server cannot listen.
void RunOneForum(const ServedChecker& served, BridgeOptions bridge);

// Each forum of `configFile` under its own path, at the pace `pace` sets. Throws
// std::runtime_error.
void RunForums(const ServedChecker& served, const std::string& configFile,
               const BridgeOptions& pace);

// What `--topic-id` prints: "ID (engine, engine)" a line; status 1 when no engine reads one.
int PrintTopicIds(const std::string& address);
