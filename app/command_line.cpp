/*
 * Reads the options in one pass from left to right and enters the chosen folder. InformationAsked
 * has to run first, since ReadCommandLine rejects "--help" and "--version" as unknown.
 */
#include "app/command_line.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "text/version.h"

std::optional<std::string> InformationAsked(const std::vector<std::string>& args) {
  const auto asked = [&args](const char* option) {
    return std::find(args.begin(), args.end(), option) != args.end();
  };
  if (asked("--help")) return kCommandLineUsage;
  if (asked("--version")) return std::string("temoscope ") + kProgramVersion + "\n";
  return std::nullopt;
}

CommandLine ReadCommandLine(const std::vector<std::string>& args) {
  CommandLine options;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--tray") {
      options.tray = true;
    } else if (args[i] == "--folder" && i + 1 < args.size() && !args[i + 1].empty()) {
      // The increment consumes the value, so it is not read as an option; with "--folder a
      // --folder b" the last one, b, wins.
      options.folder = args[++i];
    } else if (args[i] == "--folder") {
      throw CommandLineError("--folder needs a folder");
    } else {
      throw CommandLineError("unknown option " + args[i]);
    }
  }
  return options;
}

void EnterFolder(const std::string& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  // Entered only if creation succeeded, so error still holds the first failure for the message.
  if (!error) std::filesystem::current_path(folder, error);
  if (error) throw CommandLineError("cannot work in " + folder + ": " + error.message());
}
