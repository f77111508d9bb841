// temoscope-checker: serves checker answers and topic pages, from a topics file or from a forum
// engine, on 127.0.0.1.
#include <curl/curl.h>
#include <signal.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <string>

#include "checker/bridge_server.h"
#include "checker/checker_server.h"
#include "checker/demo_folder.h"
#include "checker/engines/engine_list.h"
#include "checker/forum_address.h"
#include "text/version.h"
#include "text/whole_number.h"

namespace {

// The engines' names come from their list.
std::string Usage() {
  return "usage: temoscope-checker --topics FILE [options]\n"
         "       temoscope-checker --engine ENGINE --forum URL [options]\n"
         "  --topics FILE        topics, one a line: id<TAB>replies<TAB>title (UTF-8)\n"
         "  --engine ENGINE      ask that forum instead: " +
         EngineNames() +
         "\n"
         "  --forum URL          the forum's http or https address\n"
         "  --topic-url URL      a topic's page, {id} in place of its number (for schema; the\n"
         "                       forum is then its scheme and host unless --forum names it)\n"
         "  --cache SECONDS      keep each topic's answer this long (60)\n"
         "  --rate N             at most N requests a second to the forum (1)\n"
         "  --timeout SECONDS    give up on a forum request after this long (20)\n"
         "  --host HOST          address to listen on (127.0.0.1)\n"
         "  --port N             port, 0 for any free one (0)\n"
         "  --simulate SECONDS   every SECONDS some topic changes, in memory only\n"
         "  --log                one line per request on stderr\n"
         "  --write-demo DIR     write setup.dat and posts.dat for this server into DIR\n"
         "  --write-setup DIR    write setup.dat for a server on --port into DIR and end; other\n"
         "                       settings of a setup.dat already there are kept\n"
         "  --help, --version    print this text or the version and end\n"
         "  --checker-path P --post-var V --name-key K --replies-key K\n"
         "  --forum-path P --topic-var V --forum-var V --start-var V --session-var V\n"
         "                       the names the checker and the forum pages answer to\n";
}

struct Command {
  CheckerOptions options;
  int simulateSeconds = 0;
  std::string demoFolder;
  std::string setupFolder;
  std::string engine;
  std::string forum;
  std::string topicUrl;
  int cacheSeconds = 60;
  std::string rate = "1";
  int timeoutSeconds = 20;
  BridgeOptions bridge;
  std::string info;  // "--help" or "--version": print that and end
};

std::optional<Command> ReadCommand(int argc, char** argv) {
  Command command;
  CheckerOptions& o = command.options;
  const std::map<std::string, std::string*> texts = {{"--topics", &o.topicsFile},
                                                     {"--host", &o.host},
                                                     {"--write-demo", &command.demoFolder},
                                                     {"--write-setup", &command.setupFolder},
                                                     {"--engine", &command.engine},
                                                     {"--forum", &command.forum},
                                                     {"--topic-url", &command.topicUrl},
                                                     {"--rate", &command.rate},
                                                     {"--checker-path", &o.checkerPath},
                                                     {"--post-var", &o.postVar},
                                                     {"--name-key", &o.nameKey},
                                                     {"--replies-key", &o.repliesKey},
                                                     {"--forum-path", &o.forumPath},
                                                     {"--topic-var", &o.topicVar},
                                                     {"--forum-var", &o.forumVar},
                                                     {"--start-var", &o.startVar},
                                                     {"--session-var", &o.sessionVar}};
  const std::map<std::string, int*> numbers = {{"--port", &o.port},
                                               {"--simulate", &command.simulateSeconds},
                                               {"--cache", &command.cacheSeconds},
                                               {"--timeout", &command.timeoutSeconds}};
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    if (name == "--help" || name == "--version") {
      command.info = name;
      return command;
    }
    if (name == "--log") {
      o.log = [](const std::string& line) { std::cerr << line << std::endl; };
      continue;
    }
    if (i + 1 == argc) return std::nullopt;
    if (const auto text = texts.find(name); text != texts.end()) {
      *text->second = argv[++i];
    } else if (const auto number = numbers.find(name); number != numbers.end()) {
      const auto value = ReadDecimal<int>(argv[++i]);
      if (!value || *value < 0) return std::nullopt;
      *number->second = *value;
    } else {
      return std::nullopt;
    }
  }
  return command;
}

// The engine, the forum and the pace of a bridge; a message saying what is wrong otherwise.
std::string ReadBridge(Command& command) {
  BridgeOptions& bridge = command.bridge;
  bridge.engine = EngineByName(command.engine);
  if (!bridge.engine) {
    return "unknown engine \"" + command.engine + "\"; the engines: " + EngineNames();
  }
  if (!command.topicUrl.empty()) {
    const size_t scheme = command.topicUrl.find("://");
    const auto origin = ReadForumAddress(command.topicUrl.substr(
        0, scheme == std::string::npos ? 0 : command.topicUrl.find('/', scheme + 3)));
    if (!origin || command.topicUrl.find("{id}") == std::string::npos) {
      return "the topic address must be an http or https address with {id} in it";
    }
    bridge.site.topicUrl = command.topicUrl;
    if (command.forum.empty()) command.forum = *origin;
  } else if (command.engine == "schema") {
    return "the schema engine needs --topic-url";
  }
  const auto forum = ReadForumAddress(command.forum);
  if (!forum) return "the forum address must be an http or https address: " + command.forum;
  bridge.site.forum = *forum;
  const std::optional<double> rate = ReadDecimal<double>(command.rate);
  if (!rate || !(*rate > 0 && *rate <= 1000)) {
    return "the rate must be a number of requests a second above 0, at most 1000";
  }
  bridge.requestsPerSecond = *rate;
  if (command.timeoutSeconds < 1) return "the timeout must be a second or more";
  bridge.cacheSeconds = command.cacheSeconds;
  bridge.timeoutSeconds = command.timeoutSeconds;
  return {};
}

// Exactly one source of topics: a file, or an engine with its forum.
std::string CheckSource(Command& command) {
  const bool file = !command.options.topicsFile.empty();
  const bool engine = !command.engine.empty() || !command.forum.empty();
  if (file == engine) return "give either --topics, or --engine and --forum";
  if (engine) return ReadBridge(command);
  return {};
}

// Waits for SIGINT or SIGTERM, calling `tick` every `seconds` (never when 0).
void WaitForStop(const sigset_t& stopSignals, int seconds, const std::function<void()>& tick) {
  const timespec step{seconds, 0};
  while (true) {
    const int signal = seconds > 0 ? sigtimedwait(&stopSignals, nullptr, &step)
                                   : sigwaitinfo(&stopSignals, nullptr);
    if (signal == SIGINT || signal == SIGTERM) return;
    if (signal < 0 && errno == EAGAIN) tick();
  }
}

// Once the server listens: its address, for whoever waits.
void Announce(const std::string& baseUrl) {
  std::cout << "listening on " << baseUrl << std::endl;
}

// setup.dat for the server that will run on the given port; the server itself is started apart.
int WriteSetupOnly(const Command& command) {
  const CheckerOptions& o = command.options;
  if (o.port == 0) {
    std::cerr << "temoscope-checker: --write-setup needs the --port the server will use\n";
    return 2;
  }
  const std::string base = BaseUrlOf(o.host, o.port);
  WriteSetupFolder(command.setupFolder, base, o);
  std::cout << "wrote " << command.setupFolder << "/setup.dat for " << base << std::endl;
  return 0;
}

void RunSimulated(const Command& command, const sigset_t& stopSignals) {
  CheckerServer server(command.options);
  server.Start();
  if (!command.demoFolder.empty()) {
    WriteDemoFolder(command.demoFolder, server.BaseUrl(), command.options, server.Topics());
  }
  Announce(server.BaseUrl());
  std::mt19937 random(std::random_device{}());
  WaitForStop(stopSignals, command.simulateSeconds, [&] {
    const std::string happened = server.SimulateTick(random);
    if (command.options.log && !happened.empty())
      std::cerr << "simulate: " << happened << std::endl;
  });
  server.Stop();
}

void RunBridge(const Command& command, const sigset_t& stopSignals) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  std::atomic<bool> stopping{false};
  const FetchLimits limits{.timeoutSeconds = command.bridge.timeoutSeconds, .stop = &stopping};
  BridgeServer server(
      command.options, [limits](const std::string& url) { return FetchFromEngine(url, limits); },
      command.bridge);
  server.Start();
  Announce(server.BaseUrl());
  WaitForStop(stopSignals, 0, [] {});
  stopping = true;
  server.Stop();
}

}  // namespace

int main(int argc, char** argv) {
  auto command = ReadCommand(argc, argv);
  if (!command) {
    std::cerr << Usage();
    return 2;
  }
  if (command->info == "--help") {
    std::cout << Usage();
    return 0;
  }
  if (command->info == "--version") {
    std::cout << "temoscope-checker " << kProgramVersion << "\n";
    return 0;
  }
  if (const std::string problem = CheckSource(*command); !problem.empty()) {
    std::cerr << "temoscope-checker: " << problem << std::endl;
    return 2;
  }
  // Blocked before any thread starts, so only the wait below ever takes these signals.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  try {
    if (!command->setupFolder.empty()) return WriteSetupOnly(*command);
    if (command->engine.empty()) {
      RunSimulated(*command, stopSignals);
    } else {
      RunBridge(*command, stopSignals);
    }
  } catch (const std::exception& error) {
    std::cerr << "temoscope-checker: " << error.what() << std::endl;
    return 1;
  }
  return 0;
}
