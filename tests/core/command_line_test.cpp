/*
 * Checks how the program's arguments become a folder and a tray flag, when help or version text is
 * given instead of a start, and how the chosen folder becomes the working folder. Bad arguments
 * and an unusable folder are both reported by throwing CommandLineError.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace {

TEST(ReadCommandLine, TakesTheFolderAndTheTray) {
  const struct {
    std::vector<std::string> args;
    std::string folder;
    bool tray;
  } cases[] = {
      {{}, "", false},
      {{"--tray"}, "", true},
      {{"--folder", "/home/ivan/.local/share/temoscope"},
       "/home/ivan/.local/share/temoscope",
       false},
      {{"--tray", "--folder", "a b"}, "a b", true},
      {{"--folder", "--tray"}, "--tray", false},
  };
  for (const auto& c : cases) {
    const CommandLine options = ReadCommandLine(c.args);
    EXPECT_EQ(options.folder, c.folder);
    EXPECT_EQ(options.tray, c.tray);
  }
}

TEST(ReadCommandLine, RefusesWhatItDoesNotKnow) {
  // A folder that is absent or empty is refused, and a valid argument in front does not excuse an
  // unknown one behind it.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--folder"}, {"--folder", ""}, {"--verbose"}, {"folder"}, {"--tray", "--tray=1"}}) {
    EXPECT_THROW(ReadCommandLine(args), CommandLineError) << args.back();
  }
}

TEST(InformationAsked, HelpOrVersionInsteadOfStarting) {
  const struct {
    std::vector<std::string> args;
    std::string starts;  // empty: nothing asked
  } cases[] = {
      {{}, ""},
      {{"--tray"}, ""},
      {{"--help"}, "usage: temoscope"},
      {{"--tray", "--help"}, "usage: temoscope"},
      {{"--version"}, "temoscope "},
      {{"--help", "--version"}, "usage: temoscope"},
      {{"-help"}, ""},
  };
  for (const auto& c : cases) {
    const auto information = InformationAsked(c.args);
    EXPECT_EQ(information.has_value(), !c.starts.empty());
    if (information) {
      EXPECT_EQ(information->rfind(c.starts, 0), 0u) << *information;
    }
  }
}

TEST(EnterFolder, CreatesTheFolderAndWorksThere) {
  TempDir temp;
  // Neither "share" nor the folder inside it exists yet, so both levels have to be created.
  const std::string folder = temp.File("share/temoscope");
  EnterFolder(folder);
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(folder));
  // A second start finds it there.
  std::filesystem::current_path(temp.path());
  EnterFolder(folder);
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(folder));
}

TEST(EnterFolder, SaysWhyItCannot) {
  TempDir temp;
  WriteBytes(temp.File("file"), "x");
  // A regular file stands where a parent folder is needed, so creation fails and the working
  // folder must stay as it was.
  EXPECT_THROW(EnterFolder(temp.File("file/temoscope")), CommandLineError);
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(temp.path()));
}

}  // namespace
