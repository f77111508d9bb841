// temoscope-checker as a person or a script runs it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "listener/checker_request.h"
#include "listener/child_process.h"
#include "listener/http_client.h"
#include "listener/local_servers.h"
#include "records/posts_file.h"
#include "records/setup_file.h"
#include "support/memory_password_store.h"
#include "support/temp_dir.h"

namespace {

const std::string kChecker = TEMOSCOPE_CHECKER;

class CheckerProgramTest : public testing::Test {
 protected:
  // ChildProcess executes element 0 of its list, so the program path goes in front of the
  // arguments. Each run truncates stderr.txt.
  ChildProcess Run(std::vector<std::string> args) {
    args.insert(args.begin(), kChecker);
    return ChildProcess(args, folder.File("stderr.txt"));
  }
  TempDir folder;
};

TEST_F(CheckerProgramTest, ServesWritesTheDemoAndStopsOnSigterm) {
  WriteBytes(folder.File("topics.txt"), "7\t12\tSeven\n8\t3\tEight\n");
  // Port 0 lets the system pick a free port, so the printed line is checked only up to the colon
  // and the real address comes from the demo's settings.
  ChildProcess checker = Run({"--topics", folder.File("topics.txt"), "--port", "0", "--log",
                              "--write-demo", folder.File("demo")});
  const auto line = checker.ReadLine(10);
  ASSERT_TRUE(line) << ReadBytes(folder.File("stderr.txt"));
  ASSERT_EQ(line->rfind("listening on http://127.0.0.1:", 0), 0u) << *line;

  // The demo folder is complete once the address is printed, and its settings reach the server.
  std::filesystem::current_path(folder.File("demo"));
  SSetupData setup{};
  MemoryPasswordStore store;
  ASSERT_TRUE(LoadSetupFile({setup, store}));
  PostList posts;
  ASSERT_EQ(LoadPosts(posts), kPostsDone);
  // The two loaders are given no folder, so they ran with the demo as working directory; this puts
  // it back.
  std::filesystem::current_path(folder.path());
  ASSERT_EQ(posts.size(), 2u);
  {
    HttpClient client;
    EXPECT_EQ(client.Get(BuildCheckerRequest(setup, 7, CheckerQuestion::kReplies)), "12");
    EXPECT_EQ(client.Get(BuildCheckerRequest(setup, 8, CheckerQuestion::kTitle)), "Eight");
  }
  // Stop falls back on SIGKILL after ten seconds, and a killed process fails WIFEXITED, so a
  // normal exit shows that the checker ended on SIGTERM. The client is already gone by now.
  const int status = checker.Stop(SIGTERM);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const std::string log = ReadBytes(folder.File("stderr.txt"));
  EXPECT_NE(log.find("GET /forums/post_test.php?post_id=7&how_many 200"), std::string::npos) << log;
}

TEST_F(CheckerProgramTest, ListensOnTheGivenPortAndStopsOnSigint) {
  WriteBytes(folder.File("topics.txt"), "7\t12\tSeven\n");
  const std::string port = std::to_string(UnusedPort());
  ChildProcess checker = Run({"--topics", folder.File("topics.txt"), "--port", port});
  EXPECT_EQ(checker.ReadLine(10), "listening on http://127.0.0.1:" + port);
  {
    HttpClient client;
    EXPECT_EQ(client.Get("http://127.0.0.1:" + port + "/forums/post_test.php?post_id=7&how_many"),
              "12");
  }
  const int status = checker.Stop(SIGINT);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

struct RefusedCommand {
  std::vector<std::string> args;  // "{dir}" stands for the test's folder
  int exitCode;
};

class RefusedCommandTest : public CheckerProgramTest,
                           public testing::WithParamInterface<RefusedCommand> {};

TEST_P(RefusedCommandTest, ExitsWithAnError) {
  WriteBytes(folder.File("bad.txt"), "no tabs here\n");
  std::vector<std::string> args = GetParam().args;
  for (std::string& arg : args) {
    // The parameters are built before any fixture has its folder, so the path is filled in here:
    // "{dir}/bad.txt" loses its first 5 characters to the folder's path.
    if (arg.rfind("{dir}", 0) == 0) arg.replace(0, 5, folder.path());
  }
  ChildProcess checker = Run(args);
  // No signal is sent: the program must end by itself, and a checker that keeps serving gives an
  // empty status after ten seconds.
  const auto status = checker.Wait(10);
  ASSERT_TRUE(status);
  ASSERT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), GetParam().exitCode);
}

// A bad command line gives 2, a topics file that is missing or malformed gives 1. The rows with
// "x" and "--bogus" also name bad.txt, so their 2 shows that the argument error wins over the file
// error.
INSTANTIATE_TEST_SUITE_P(
    Commands, RefusedCommandTest,
    testing::Values(RefusedCommand{{}, 2}, RefusedCommand{{"--port", "5"}, 2},
                    RefusedCommand{{"--topics", "{dir}/bad.txt", "--port", "x"}, 2},
                    RefusedCommand{{"--topics", "{dir}/bad.txt", "--bogus", "1"}, 2},
                    RefusedCommand{{"--topics", "{dir}/none.txt"}, 1},
                    RefusedCommand{{"--topics", "{dir}/bad.txt"}, 1}));

}  // namespace
