/*
 * Turns the program's arguments into a Command and decides whether they make sense together.
 * ReadCommand stores each value through tables of option names, then CheckCommand finds the one
 * source of topics and follows it through ReadForum and ReadPace. These checks also fill in what
 * was left out and copy the results into command.bridge, so the small questions at the end of the
 * file are meant for a command that has been checked. An empty result means the line could not be
 * read; a filled `problem` means it was read but cannot be used.
 */
#include "checker/command_line.h"

#include <iostream>
#include <map>

#include "checker/bridge/bridge_config.h"
#include "checker/bridge/forum_address.h"
#include "checker/engines/engine_list.h"
#include "text/whole_number.h"

namespace {

// No engine named: it is found from the forum.
bool IsAuto(const std::string& engine) {
  return engine.empty() || engine == "auto";
}

// The pace of a bridge's requests; a message saying what is wrong otherwise.
std::string ReadPace(Command& command) {
  BridgeOptions& bridge = command.bridge;
  // The rate is kept as text until here because it may have a fraction: 0.5 is one request every
  // two seconds.
  const std::optional<double> rate = ReadDecimal<double>(command.rate);
  // Written as "not within the range" so that a value that compares false with everything, such as
  // NaN, is refused as well.
  if (!rate || !(*rate > 0 && *rate <= 1000)) {
    return "the rate must be a number of requests a second above 0, at most 1000";
  }
  bridge.requestsPerSecond = *rate;
  // ReadCommand has already refused negative numbers, so from a command line this catches 0.
  if (command.timeoutSeconds < 1) return "the timeout must be a second or more";
  if (command.listingSeconds < 0) return "the listing time must be 0 (none) or more seconds";
  if (command.recheckSeconds < 1) return "the recheck time must be a second or more";
  // Copied without a check of its own: 0 is accepted for the cache, unlike for the timeout and the
  // recheck.
  bridge.cacheSeconds = command.cacheSeconds;
  bridge.timeoutSeconds = command.timeoutSeconds;
  bridge.listingSeconds = command.listingSeconds;
  bridge.recheckSeconds = command.recheckSeconds;
  return {};
}

// The engine and the forum of a bridge to one forum; a message saying what is wrong otherwise.
std::string ReadForum(Command& command) {
  BridgeOptions& bridge = command.bridge;
  // Looked at before anything else, so an address that names a user is refused whatever the
  // engine, and whichever of the three options it came with.
  for (const std::string* address : {&command.forum, &command.pages, &command.topicUrl}) {
    if (NamesAUser(*address)) return std::string(kAskedAnonymously);
  }
  // Only the engine of any forum's pages goes by a topic page's address.
  if (command.engine.empty() && !command.topicUrl.empty()) command.engine = "schema";
  // Null both for an unknown name and when the engine is still to be found. Only the first is an
  // error, which is why IsAuto is asked next; past that check a null engine means auto.
  bridge.engine = EngineByName(command.engine);
  if (!bridge.engine && !IsAuto(command.engine)) {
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
    // A forum given with --forum wins over the topic address's host, for a forum that lives deeper
    // than the root of its site.
    if (command.forum.empty()) command.forum = *origin;
  } else if (bridge.engine && bridge.engine->needsTopicUrl) {
    return "the schema engine needs --topic-url";
  }
  // The last resort, after --forum and the topic address. The result goes back into `command`,
  // where ServesForums and SetsUpListedForum later find it as if it had been typed.
  if (command.forum.empty() && bridge.engine) command.forum = bridge.engine->defaultForum;
  const auto forum = ReadForumAddress(command.forum);
  if (!forum) return "the forum address must be an http or https address: " + command.forum;
  // From here on the bridge uses the address as ReadForumAddress gave it, not as it was typed.
  bridge.site.forum = *forum;
  if (!command.pages.empty()) {
    const auto pages = ReadForumAddress(command.pages);
    if (!pages) return "the pages' address must be an http or https address: " + command.pages;
    bridge.site.pageAddress = *pages;
  }
  // Comes last, so a wrong address is told before a wrong rate or time.
  return ReadPace(command);
}

// One source of topics: a file, an engine with its forum, or the forums of the bridge's file,
// named by --config so that a bare start is told how to use the program, not a server.
std::string CheckSource(Command& command) {
  const bool file = !command.topicsFile.empty();
  // A topic address alone counts as naming a forum, since ReadForum can work out both the engine
  // and the forum from it.
  const bool forum = !command.engine.empty() || !command.forum.empty() || !command.topicUrl.empty();
  if (file && forum) return "give either --topics, or --engine and --forum";
  if (forum) return ReadForum(command);
  // The rate and the times are not checked for a topics file: there is no forum to send requests
  // to.
  if (file) return {};
  // --write-setup alone: for the root paths of the bridge to every forum of its file.
  if (command.configFile.empty() && command.setupFolder.empty()) {
    return "give --topics, --forum, or the --config of the forums";
  }
  // The forums of the bridge's file are asked at the pace given on the command line, so it is
  // checked here too.
  return ReadPace(command);
}

// The --write-setup of a server needs the port it will listen on.
std::string CheckCommand(Command& command) {
  if (std::string problem = CheckSource(command); !problem.empty()) return problem;
  // Port 0 means any free one, known only once the server listens, so there would be no number to
  // write into the setup.
  if (!command.setupFolder.empty() && command.served.port == 0) {
    return "--write-setup needs the --port the server will use";
  }
  return {};
}

}  // namespace

// The engines' names come from their list.
std::string Usage() {
  // The defaults in brackets are plain text, not taken from Command: whoever changes a default
  // there must change it here as well.
  return "usage: temoscope-checker --topics FILE [options]\n"
         "       temoscope-checker [--engine ENGINE] --forum URL [options]\n"
         "       temoscope-checker [--config FILE] [options]\n"
         "       temoscope-checker --topic-id URL | --engines\n"
         "  --topics FILE        topics, one a line: id<TAB>replies<TAB>title (UTF-8)\n"
         "  --engine ENGINE      ask that forum instead: " +
         EngineNames() +
         ";\n"
         "                       auto (or no --engine) finds it from the forum's front page\n"
         "  --forum URL          the forum's http or https address\n"
         "  --pages URL          where a click opens a topic, for an engine whose pages are not\n"
         "                       at --forum (hackernews: https://news.ycombinator.com)\n"
         "  --config FILE        without --topics and --forum: serve every forum the file lists,\n"
         "                       each under /HOST/PATH (~/.config/temoscope/bridge.conf)\n"
         "  --topic-url URL      a topic's page, {id} in place of its number (for schema; the\n"
         "                       forum is then its scheme and host unless --forum names it)\n"
         "  --cache SECONDS      keep each topic's answer this long (60)\n"
         "  --rate N             at most N requests a second to the forum (1)\n"
         "  --listing SECONDS    read the engine's listing of active topics this often and ask\n"
         "                       only the topics it shows moved; 0: ask every topic (60)\n"
         "  --recheck SECONDS    ask each topic the listing vouches for this often anyway (3600)\n"
         "  --timeout SECONDS    give up on a forum request after this long (20)\n"
         "  --host HOST          address to listen on (127.0.0.1)\n"
         "  --port N             port, 0 for any free one (0)\n"
         "  --simulate SECONDS   every SECONDS some topic changes, in memory only\n"
         "  --log                one line per request on stderr\n"
         "  --write-demo DIR     write setup.dat and posts.dat for this server into DIR\n"
         "  --write-setup DIR    write setup.dat for a server on --port into DIR and end; other\n"
         "                       settings of a setup.dat already there are kept. With --forum\n"
         "                       and no --engine (or with --config): the forum is added to the\n"
         "                       bridge's file and setup.dat points at its path. With neither\n"
         "                       --topics nor --forum: at the root paths of the bridge to every\n"
         "                       forum of its file, where a topic is added by its address\n"
         "  --topic-id URL       print the topic's id in a topic's address, and the engines that\n"
         "                       read it so, and end\n"
         "  --engines            print the engines' table (Markdown) and end\n"
         "  --help, --version    print this text or the version and end\n"
         "  --checker-path P --post-var V --name-key K --replies-key K\n"
         "  --forum-path P --topic-var V --forum-var V --start-var V --session-var V\n"
         "                       the names the checker and the forum pages answer to\n";
}

// Gives nothing when an option is unknown, lacks its value or has a number that does not read.
// Options are taken in order, so the last of a repeated one counts. The tables hold pointers into
// `command` and are used only while it is being filled.
std::optional<Command> ReadCommand(int argc, char** argv) {
  Command command;
  ServedChecker& o = command.served;
  // An option with a text value needs only a line here and one in Usage; the loop below knows no
  // names of this table.
  const std::map<std::string, std::string*> texts = {{"--topics", &command.topicsFile},
                                                     {"--host", &o.host},
                                                     {"--write-demo", &command.demoFolder},
                                                     {"--write-setup", &command.setupFolder},
                                                     {"--engine", &command.engine},
                                                     {"--forum", &command.forum},
                                                     {"--pages", &command.pages},
                                                     {"--topic-id", &command.topicAddress},
                                                     {"--config", &command.configFile},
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
  // Values of this table must be whole numbers of 0 or more; stricter limits are left to the
  // checks that know the option's meaning.
  const std::map<std::string, int*> numbers = {{"--port", &o.port},
                                               {"--simulate", &command.simulateSeconds},
                                               {"--cache", &command.cacheSeconds},
                                               {"--listing", &command.listingSeconds},
                                               {"--recheck", &command.recheckSeconds},
                                               {"--timeout", &command.timeoutSeconds}};
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    // Ends the reading at once: later arguments are not looked at and nothing is checked, so
    // --help works without a source of topics. What stands before it must still read: "--port x
    // --help" gives nothing.
    if (name == "--help" || name == "--version" || name == "--engines") {
      command.info = name;
      return command;
    }
    // Takes no value, so it must be handled before the test below, which would refuse it as the
    // last argument.
    if (name == "--log") {
      o.log = [](const std::string& line) { std::cerr << line << std::endl; };
      continue;
    }
    // Each option past this point takes the next argument as its value, whatever that looks like:
    // "--host --log" sets the host to "--log" and turns no log on.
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
  // With --topic-id the program only reads an address, so no source of topics is asked for.
  if (command.topicAddress.empty()) command.problem = CheckCommand(command);
  return command;
}

bool WritesSetup(const Command& command) {
  return !command.setupFolder.empty();
}

bool ServesTopicsFile(const Command& command) {
  return !command.topicsFile.empty();
}

// Also true for --write-setup alone, which is for all the forums of the bridge's file. The topic
// address need not be asked about: by now ReadForum has filled in an engine for it.
bool ServesForums(const Command& command) {
  return command.topicsFile.empty() && command.forum.empty() && command.engine.empty();
}

// A forum with a named engine counts only when --config is given too; with no engine, or with
// auto, it counts either way.
bool SetsUpListedForum(const Command& command) {
  return !command.forum.empty() && (IsAuto(command.engine) || !command.configFile.empty());
}

std::string ConfigFile(const Command& command) {
  // CheckSource refuses to serve the listed forums without a --config, so the default is not a way
  // to start the server bare. It matters for commands such as --write-setup alone.
  return command.configFile.empty() ? DefaultBridgeConfig() : command.configFile;
}
