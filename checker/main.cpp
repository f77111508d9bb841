// temoscope-checker: serves checker answers and topic pages, from a topics file or from a forum
// engine, on 127.0.0.1. Its modes, each run by the room it belongs to.
#include <curl/curl.h>

#include <algorithm>
#include <exception>
#include <iostream>

#include "checker/bridge/bridge_run.h"
#include "checker/bridge/forum_setup.h"
#include "checker/command_line.h"
#include "checker/demo/demo_run.h"
#include "checker/engines/engine_list.h"
#include "checker/http/http_service.h"
#include "checker/protocol/server_setup.h"
#include "text/version.h"

namespace {

struct Mode {
  bool (*takes)(const Command& command);
  int (*run)(const Command& command);
};

// The first mode that takes the command runs it: a question answered, a setup.dat written, the
// demo's checker, a bridge to one forum, a bridge to every forum of bridge.conf.
constexpr Mode kModes[] = {
    {[](const Command& c) { return c.info == "--help"; },
     [](const Command&) {
       std::cout << Usage();
       return 0;
     }},
    {[](const Command& c) { return c.info == "--version"; },
     [](const Command&) {
       std::cout << "temoscope-checker " << kProgramVersion << "\n";
       return 0;
     }},
    {[](const Command& c) { return c.info == "--engines"; },
     [](const Command&) {
       std::cout << EngineTable();
       return 0;
     }},
    {[](const Command& c) { return !c.topicAddress.empty(); },
     [](const Command& c) { return PrintTopicIds(c.topicAddress); }},
    {[](const Command& c) { return WritesSetup(c) && SetsUpListedForum(c); },
     [](const Command& c) {
       const std::string base = BaseUrlOf(c.served.host, c.served.port);
       std::cout << SetUpForum({ConfigFile(c), c.setupFolder, c.bridge, base}, c.served)
                 << std::flush;
       return 0;
     }},
    {WritesSetup,
     [](const Command& c) {
       const std::string base = BaseUrlOf(c.served.host, c.served.port);
       WriteSetupFolder(c.setupFolder, base, c.served);
       std::cout << "wrote " << c.setupFolder << "/setup.dat for " << base << std::endl;
       return 0;
     }},
    {ServesTopicsFile,
     [](const Command& c) {
       RunDemoChecker({c.served, c.topicsFile}, c.simulateSeconds, c.demoFolder);
       return 0;
     }},
    {ServesForums,
     [](const Command& c) {
       RunForums(c.served, ConfigFile(c), c.bridge);
       return 0;
     }},
    {[](const Command&) { return true; },
     [](const Command& c) {
       RunOneForum(c.served, c.bridge);
       return 0;
     }},
};

}  // namespace

int main(int argc, char** argv) {
  const auto command = ReadCommand(argc, argv);
  if (!command) {
    std::cerr << Usage();
    return 2;
  }
  if (!command->problem.empty()) {
    std::cerr << "temoscope-checker: " << command->problem << std::endl;
    return 2;
  }
  // Before any thread starts, as libcurl's set-up must be.
  curl_global_init(CURL_GLOBAL_DEFAULT);
  const Mode& mode = *std::find_if(std::begin(kModes), std::end(kModes),
                                   [&](const Mode& m) { return m.takes(*command); });
  try {
    return mode.run(*command);
  } catch (const std::exception& error) {
    std::cerr << "temoscope-checker: " << error.what() << std::endl;
    return 1;
  }
}
