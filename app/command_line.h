#pragma once
// The program's own options. It keeps its files in its current folder, so a desktop launcher
// names a per-user folder for it; at login it may start in the tray alone.
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

struct CommandLine {
  std::string folder;  // the folder to work in, created if missing; empty: the current one
  bool tray = false;   // start without showing the main window, when a tray exists
};

class CommandLineError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr char kCommandLineUsage[] =
    "usage: temoscope [--folder DIR] [--tray]\n"
    "  --folder DIR  keep the program's files in DIR, creating it if needed\n"
    "  --tray        start in the tray without showing the window, where a tray exists\n"
    "  --help        this text\n"
    "  --version     the program's version\n";

// What "--help" or "--version" among the arguments asks to print instead of starting; none when
// neither is there. Read before anything needs a display.
std::optional<std::string> InformationAsked(const std::vector<std::string>& args);

// The arguments after the program's name, Qt's own already taken out. Throws CommandLineError
// saying what is wrong.
CommandLine ReadCommandLine(const std::vector<std::string>& args);

// Creates `folder` with its parents where missing and makes it the current folder. Throws
// CommandLineError naming the folder when either fails.
void EnterFolder(const std::string& folder);
