#pragma once
// temoscope-checker's command line: what it names, read and checked, and which mode it asks for.
#include <optional>
#include <string>

#include "checker/bridge/engine_topics.h"
#include "checker/protocol/served_checker.h"

struct Command {
  ServedChecker served;
  std::string topicsFile;
  int simulateSeconds = 0;
  std::string demoFolder;
  std::string setupFolder;
  std::string engine;
  std::string forum;
  std::string pages;
  std::string topicUrl;
  int cacheSeconds = 60;
  int listingSeconds = 60;
  int recheckSeconds = 3600;
  std::string rate = "1";
  int timeoutSeconds = 20;
  BridgeOptions bridge;
  std::string topicAddress;
  std::string configFile;
  std::string info;     // "--help", "--version" or "--engines": print that and end
  std::string problem;  // why the options, read, make no sense together
};

std::string Usage();

// None when the arguments do not read (the usage is the answer); otherwise the command, its
// problem set when its options do not go together.
std::optional<Command> ReadCommand(int argc, char** argv);

// The modes it may ask for, past --help, --version, --engines and --topic-id.
bool WritesSetup(const Command& command);
// --write-setup for a forum of the bridge's file, rather than for a bridge to that forum alone.
bool SetsUpListedForum(const Command& command);
bool ServesTopicsFile(const Command& command);
bool ServesForums(const Command& command);

// The bridge's file of forums: --config, or the default place.
std::string ConfigFile(const Command& command);
