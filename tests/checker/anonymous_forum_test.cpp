// The bridge asks every forum as a guest: an address with a user name in it is refused wherever
// it is given, before anything is asked of the forum or written for it.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/wait.h>

#include <optional>
#include <string>
#include <vector>

#include "checker/bridge/bridge_config.h"
#include "checker/checker_program.h"
#include "checker/fake_engine.h"
#include "checker/bridge/forum_address.h"

namespace {

class AnonymousForumTest : public CheckerProgramTest {
 protected:
  FakeEngine forum;
  // The fake forum's address with a user and a password in it.
  const std::string withUser = "http://u:p@" + forum.Forum().substr(7);
};

TEST_F(AnonymousForumTest, AnAddressWithAUserNameIsRefusedOnTheCommandLine) {
  const std::string app = folder.File("app");
  const std::vector<std::string> cases[] = {
      {"--engine", "discourse", "--forum", withUser},
      {"--engine", "discourse", "--forum", "http://u@" + forum.Forum().substr(7)},
      {"--forum", withUser},
      {"--write-setup", app, "--forum", withUser, "--port", "8631"},
      {"--write-setup", app, "--engine", "discourse", "--forum", withUser, "--port", "8631"},
      {"--engine", "hackernews", "--pages", "https://u:p@news.example.org"},
      {"--engine", "schema", "--topic-url", withUser + "/t/{id}"},
  };
  setenv("XDG_CONFIG_HOME", folder.File("config").c_str(), 1);
  for (const auto& args : cases) {
    ChildProcess program = Run(args);
    const auto status = program.Wait(10);
    EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 2) << args[1];
    EXPECT_NE(Errors().find(kAskedAnonymously), std::string::npos) << args[1] << ": " << Errors();
  }
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_TRUE(forum.UserAgents().empty()) << "the forum was asked";
  EXPECT_FALSE(Exists(folder.File("config/temoscope/bridge.conf")));
  EXPECT_FALSE(Exists(app + "/setup.dat"));
}

// The user service's file: such a line is told and skipped, and its forum never asked.
TEST_F(AnonymousForumTest, AForumLineWithAUserNameIsSkipped) {
  const std::string config = folder.File("bridge.conf");
  WriteBytes(config, withUser + " discourse\n" + forum.Forum() +
                         "/other schema topic-url=" + withUser + "/t/{id}\n");
  ChildProcess bridge = Run({"--config", config});
  std::vector<std::string> told;
  std::optional<std::string> line;
  while ((line = bridge.ReadLine(10)) && line->rfind("listening on ", 0) != 0)
    told.push_back(*line);
  ASSERT_TRUE(line) << Errors();
  const std::string skipped = ": " + std::string(kAskedAnonymously) + " (skipped)";
  EXPECT_EQ(told, (std::vector<std::string>{config + ", line 1" + skipped,
                                            config + ", line 2" + skipped}));
  httplib::Client client(line->substr(13));
  for (const std::string& served : {withUser, forum.Forum() + "/other"}) {
    const auto count = client.Get(ForumPath(served) + "/forums/post_test.php?post_id=7&how_many");
    ASSERT_TRUE(count);
    EXPECT_EQ(count->status, 404) << served;
  }
  EXPECT_TRUE(forum.UserAgents().empty()) << "the forum was asked";
}

}  // namespace
