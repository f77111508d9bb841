// temoscope-checker started as a bridge, the way a person or the user service starts it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "listener/child_process.h"
#include "records/setup_file.h"
#include "support/memory_password_store.h"
#include "support/temp_dir.h"
#include "text/fixed_text.h"

namespace {

class BridgeProgramTest : public testing::Test {
 protected:
  ChildProcess Run(std::vector<std::string> args) {
    args.insert(args.begin(), TEMOSCOPE_CHECKER);
    return ChildProcess(args, folder.File("stderr.txt"));
  }
  TempDir folder;
  std::mutex lock;
  MemoryPasswordStore store;
};

// Written once for the bridge that will run on that port; every setting the bridge need not set
// stays the user's.
TEST_F(BridgeProgramTest, WritesASetupAndEndsKeepingTheUsersSettings) {
  SSetupData old{};
  ApplySetupDefaults(old);
  StoreField(old.proxyHost, "proxy.example.org");
  old.proxyPort = 3128;
  StoreField(old.proxyLogin, "ivan");
  StoreField(old.extraVars, "&sid=1");
  old.interval = 77;
  std::filesystem::create_directory(folder.File("user"));
  std::filesystem::current_path(folder.File("user"));
  ASSERT_TRUE(SaveSetupFile({old, lock, store}));
  std::filesystem::current_path(folder.path());

  for (const std::string host : {"127.0.0.1", "::1"}) {
    ChildProcess bridge =
        Run({"--engine", "discourse", "--forum", "https://forum.example.org/", "--host", host,
             "--port", "8631", "--write-setup", folder.File("user")});
    const auto status = bridge.Wait(10);
    ASSERT_TRUE(status) << "still running after writing the setup";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
        << ReadBytes(folder.File("stderr.txt"));

    std::filesystem::current_path(folder.File("user"));
    SSetupData setup{};
    ASSERT_TRUE(LoadSetupFile({setup, lock, store}));
    std::filesystem::current_path(folder.path());
    const std::string base = host == "::1" ? "http://[::1]:8631" : "http://127.0.0.1:8631";
    EXPECT_EQ(FieldText(setup.checkerUrl), base + "/forums/post_test.php");
    EXPECT_EQ(FieldText(setup.forumUrl), base + "/forums/index.php");
    EXPECT_EQ(FieldText(setup.proxyHost), "proxy.example.org");
    const int32_t proxyPort = setup.proxyPort;  // a packed field cannot be bound to a reference
    EXPECT_EQ(proxyPort, 3128);
    EXPECT_EQ(FieldText(setup.proxyLogin), "ivan");
    EXPECT_EQ(FieldText(setup.extraVars), "&sid=1");
    const int32_t interval = setup.interval;
    EXPECT_EQ(interval, 77);
  }
}

TEST_F(BridgeProgramTest, APortInUseIsAnError) {
  ChildProcess first = Run({"--engine", "phpbb", "--forum", "http://127.0.0.1:9"});
  const auto line = first.ReadLine(10);
  ASSERT_TRUE(line);
  const std::string port = line->substr(line->rfind(':') + 1);
  ChildProcess second = Run({"--engine", "phpbb", "--forum", "http://127.0.0.1:9", "--port", port});
  const auto status = second.Wait(10);
  ASSERT_TRUE(status) << "a second bridge is serving the same port";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) != 0);
  EXPECT_NE(ReadBytes(folder.File("stderr.txt")).find("address already in use"), std::string::npos)
      << ReadBytes(folder.File("stderr.txt"));
}

TEST_F(BridgeProgramTest, HelpAndVersionGoToStandardOutput) {
  const struct {
    std::string option;
    std::string says;
  } cases[] = {{"--help", "usage: temoscope-checker"}, {"--version", "temoscope-checker "}};
  for (const auto& c : cases) {
    ChildProcess program = Run({c.option});
    const auto line = program.ReadLine(10);
    ASSERT_TRUE(line) << c.option;
    EXPECT_EQ(line->rfind(c.says, 0), 0u) << *line;
    const auto status = program.Wait(10);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << c.option;
  }
}

TEST_F(BridgeProgramTest, RefusesWhatItCannotBridge) {
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--engine", "phpbb", "--forum", "file:///etc/passwd"}, "http or https"},
      {{"--engine", "phpbb", "--forum", "forum.example.org"}, "http or https"},
      {{"--engine", "vbulletin", "--forum", "https://forum.example.org"}, "unknown engine"},
      {{"--engine", "phpbb"}, "http or https"},
      {{"--engine", "phpbb", "--forum", "https://f.example.org", "--rate", "0"}, "rate"},
      {{"--engine", "phpbb", "--forum", "https://f.example.org", "--topics", "t.txt"}, "either"},
      {{"--engine", "phpbb", "--forum", "https://f.example.org", "--write-setup", "d"}, "--port"},
      {{"--no-such-option"}, "usage: temoscope-checker"},
  };
  for (const auto& c : cases) {
    ChildProcess bridge = Run(c.args);
    const auto status = bridge.Wait(10);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 2) << c.message;
    EXPECT_NE(ReadBytes(folder.File("stderr.txt")).find(c.message), std::string::npos)
        << ReadBytes(folder.File("stderr.txt"));
  }
}

}  // namespace
