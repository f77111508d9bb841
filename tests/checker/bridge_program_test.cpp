// temoscope-checker started as a bridge, the way a person or the user service starts it.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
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

// An engine that takes connections and never answers must not hold up the bridge's exit.
TEST_F(BridgeProgramTest, EndsAtOnceWhileTheEngineHangs) {
  const int engine = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(bind(engine, reinterpret_cast<sockaddr*>(&address), length), 0);
  ASSERT_EQ(listen(engine, 8), 0);
  ASSERT_EQ(getsockname(engine, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const std::string forum = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
  ChildProcess bridge = Run({"--engine", "discourse", "--forum", forum, "--timeout", "60"});
  const auto line = bridge.ReadLine(10);
  ASSERT_TRUE(line);
  httplib::Client client(line->substr(line->find("http://")));
  std::thread asking([&client] { client.Get("/forums/post_test.php?post_id=1&how_many"); });
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const auto start = std::chrono::steady_clock::now();
  const int status = bridge.Stop(SIGTERM);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  asking.join();
  close(engine);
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
      {{"--engine", "schema", "--forum", "https://f.example.org"}, "needs --topic-url"},
      {{"--engine", "schema", "--topic-url", "https://f.example.org/t/1"}, "{id} in it"},
      {{"--engine", "schema", "--topic-url", "ftp://f.example.org/t/{id}"}, "{id} in it"},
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
