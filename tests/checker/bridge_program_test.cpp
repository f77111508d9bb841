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

TEST_F(BridgeProgramTest, WritesASetupForItselfKeepingTheProxy) {
  SSetupData old{};
  ApplySetupDefaults(old);
  StoreField(old.proxyHost, "proxy.example.org");
  old.proxyPort = 3128;
  StoreField(old.proxyLogin, "ivan");
  old.interval = 77;
  std::filesystem::create_directory(folder.File("user"));
  std::filesystem::current_path(folder.File("user"));
  ASSERT_TRUE(SaveSetupFile({old, lock, store}));
  std::filesystem::current_path(folder.path());

  ChildProcess bridge = Run({"--engine", "discourse", "--forum", "https://forum.example.org/",
                             "--write-setup", folder.File("user")});
  const auto line = bridge.ReadLine(10);
  ASSERT_TRUE(line) << ReadBytes(folder.File("stderr.txt"));
  const std::string base = line->substr(line->find("http://"));

  std::filesystem::current_path(folder.File("user"));
  SSetupData setup{};
  ASSERT_TRUE(LoadSetupFile({setup, lock, store}));
  std::filesystem::current_path(folder.path());
  EXPECT_EQ(FieldText(setup.checkerUrl), base + "/forums/post_test.php");
  EXPECT_EQ(FieldText(setup.forumUrl), base + "/forums/index.php");
  EXPECT_EQ(FieldText(setup.proxyHost), "proxy.example.org");
  const int32_t proxyPort = setup.proxyPort;  // a packed field cannot be bound to a reference
  EXPECT_EQ(proxyPort, 3128);
  EXPECT_EQ(FieldText(setup.proxyLogin), "ivan");
  const int status = bridge.Stop(SIGTERM);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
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
