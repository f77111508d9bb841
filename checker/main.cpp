// temoscope-checker: serves checker answers and topic pages from a topics file on 127.0.0.1.
#include <signal.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <string>

#include "checker/checker_server.h"
#include "checker/demo_folder.h"

namespace {

constexpr char kUsage[] =
    "usage: temoscope-checker --topics FILE [options]\n"
    "  --topics FILE        topics, one a line: id<TAB>replies<TAB>title (UTF-8)\n"
    "  --host HOST          address to listen on (127.0.0.1)\n"
    "  --port N             port, 0 for any free one (0)\n"
    "  --simulate SECONDS   every SECONDS some topic changes, in memory only\n"
    "  --log                one line per request on stderr\n"
    "  --write-demo DIR     write setup.dat and posts.dat for this server into DIR\n"
    "  --checker-path P --post-var V --name-key K --replies-key K\n"
    "  --forum-path P --topic-var V --forum-var V --start-var V --session-var V\n"
    "                       the names the checker and the forum pages answer to\n";

struct Command {
  CheckerOptions options;
  int simulateSeconds = 0;
  std::string demoFolder;
};

std::optional<int> ReadInt(const std::string& text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<Command> ReadCommand(int argc, char** argv) {
  Command command;
  CheckerOptions& o = command.options;
  const std::map<std::string, std::string*> texts = {{"--topics", &o.topicsFile},
                                                     {"--host", &o.host},
                                                     {"--write-demo", &command.demoFolder},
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
                                               {"--simulate", &command.simulateSeconds}};
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    if (name == "--log") {
      o.log = [](const std::string& line) { std::cerr << line << std::endl; };
      continue;
    }
    if (i + 1 == argc) return std::nullopt;
    if (const auto text = texts.find(name); text != texts.end()) {
      *text->second = argv[++i];
    } else if (const auto number = numbers.find(name); number != numbers.end()) {
      const auto value = ReadInt(argv[++i]);
      if (!value || *value < 0) return std::nullopt;
      *number->second = *value;
    } else {
      return std::nullopt;
    }
  }
  if (o.topicsFile.empty()) return std::nullopt;
  return command;
}

// Waits for SIGINT or SIGTERM, doing a simulation step every `seconds` (never when 0).
void ServeUntilStopped(CheckerServer& server, const sigset_t& stopSignals, int seconds, bool log) {
  std::mt19937 random(std::random_device{}());
  const timespec step{seconds, 0};
  while (true) {
    const int signal = seconds > 0 ? sigtimedwait(&stopSignals, nullptr, &step)
                                   : sigwaitinfo(&stopSignals, nullptr);
    if (signal == SIGINT || signal == SIGTERM) return;
    if (signal < 0 && errno == EAGAIN) {
      const std::string happened = server.SimulateTick(random);
      if (log && !happened.empty()) std::cerr << "simulate: " << happened << std::endl;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const auto command = ReadCommand(argc, argv);
  if (!command) {
    std::cerr << kUsage;
    return 2;
  }
  // Blocked before any thread starts, so only the wait below ever takes these signals.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  try {
    CheckerServer server(command->options);
    server.Start();
    if (!command->demoFolder.empty()) {
      WriteDemoFolder(command->demoFolder, server.BaseUrl(), command->options, server.Topics());
    }
    std::cout << "listening on " << server.BaseUrl() << std::endl;
    ServeUntilStopped(server, stopSignals, command->simulateSeconds,
                      static_cast<bool>(command->options.log));
    server.Stop();
  } catch (const std::exception& error) {
    std::cerr << "temoscope-checker: " << error.what() << std::endl;
    return 1;
  }
  return 0;
}
