/*
 * Runs the bridge in the foreground, for one forum or for a whole bridge.conf, and prints topic
 * ids for an address. Both serving modes build their parts, start the server, announce its URL and
 * then block until a stop signal. After that they first tell the outgoing requests to give up and
 * only then stop the server. The locals are declared in the order they depend on each other, so
 * each is destroyed before what it uses.
 */
#include "checker/bridge/bridge_run.h"

#include <atomic>
#include <iostream>
#include <stdexcept>

#include "checker/bridge/bridge_forums.h"
#include "checker/bridge/bridge_server.h"
#include "checker/bridge/engine_detection.h"
#include "checker/bridge/numbered_topics.h"
#include "checker/bridge/topic_address.h"
#include "checker/engines/engine_list.h"
#include "checker/http/stop_signals.h"

namespace {

// Found from the forum when none is named; throws when none is found.
void FindEngine(BridgeOptions& bridge) {
  if (bridge.engine) return;
  // No stop flag is needed: signals are not blocked yet, so an interrupt ends the process during
  // the search.
  const FetchLimits limits{.timeoutSeconds = bridge.timeoutSeconds};
  const EngineDetection found = DetectEngine(
      bridge.site.forum, [&limits](const std::string& url) { return FetchFromEngine(url, limits); },
      bridge.requestsPerSecond);
  if (!found.engine) throw std::runtime_error(found.problem);
  bridge.engine = found.engine;
  std::cout << "found " << found.engine->name << " at " << bridge.site.forum << std::endl;
}

}  // namespace

void RunOneForum(const ServedChecker& served, BridgeOptions bridge) {
  // Before the signals are blocked: until the bridge serves, an interrupt simply ends it.
  FindEngine(bridge);
  const StopSignals stop;
  std::atomic<bool> stopping{false};
  // Holds a pointer to the flag, which therefore has to be declared before the server whose
  // fetches watch it.
  const FetchLimits limits{.timeoutSeconds = bridge.timeoutSeconds, .stop = &stopping};
  BridgeServer server(
      served, [limits](const std::string& url) { return FetchFromEngine(url, limits); },
      std::move(bridge));
  server.Start();
  AnnounceListening(server.BaseUrl());
  stop.Wait(0, [] {});
  // Set before the server stops, so that a fetch under way ends early instead of holding up the
  // stop until its timeout.
  stopping = true;
  server.Stop();
}

void RunForums(const ServedChecker& served, const std::string& configFile,
               const BridgeOptions& pace) {
  // Made before the forums start their threads, since a new thread inherits the signal mask of the
  // one that starts it.
  const StopSignals stop;
  const auto tell = [](const std::string& line) { std::cout << line << std::endl; };
  BridgeForums forums({.configFile = configFile,
                       .cacheSeconds = pace.cacheSeconds,
                       .requestsPerSecond = pace.requestsPerSecond,
                       .timeoutSeconds = pace.timeoutSeconds,
                       .listingSeconds = pace.listingSeconds,
                       .recheckSeconds = pace.recheckSeconds,
                       .log = served.log,
                       .tell = tell});
  NumberedTopics numbered(forums, {.configFile = configFile,
                                   .requestsPerSecond = pace.requestsPerSecond,
                                   .timeoutSeconds = pace.timeoutSeconds,
                                   .tell = tell});
  BridgeServer server(served, [&forums](const std::string& path) { return forums.Find(path); });
  server.ServeAtRoot(numbered.Root());
  server.Start();
  AnnounceListening(server.BaseUrl());
  stop.Wait(0, [] {});
  // The sources of answers stop first: requests waiting on them are answered at once, and the
  // server does not have to wait for slow forums.
  numbered.Stop();
  forums.Stop();
  server.Stop();
}

int PrintTopicIds(const std::string& address) {
  const auto readings = TopicIdsIn(address);
  if (readings.empty()) {
    // Goes to stderr with status 1, so stdout carries nothing but ids.
    std::cerr << "temoscope-checker: no engine reads a topic's id from " << address
              << "; the engines: " << EngineNames() << std::endl;
    return 1;
  }
  for (const TopicIdReading& reading : readings) {
    std::string engines;
    for (const ForumEngine* engine : reading.engines) {
      engines += (engines.empty() ? "" : ", ") + std::string(engine->name);
    }
    std::cout << reading.id << " (" << engines << ")\n";
  }
  return 0;
}
