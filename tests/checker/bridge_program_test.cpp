// temoscope-checker started as a bridge, the way a person or the user service starts it.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <iconv.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "checker/bridge/bridge_config.h"
#include "checker/checker_program.h"
#include "checker/fake_engine.h"
#include "listener/child_process.h"
#include "records/setup_file.h"
#include "support/memory_password_store.h"
#include "support/temp_dir.h"
#include "text/fixed_text.h"

namespace {

// Every line the program prints until it ends.
std::string AllOutput(ChildProcess& program) {
  // ReadLine gives a line without its end, so the newline is put back; the comparison with
  // README.md needs the text exact.
  std::string output;
  while (const auto line = program.ReadLine(10)) output += *line + "\n";
  return output;
}

// False too when the wait gave no status or a signal ended the program; the exit code means
// something only after WIFEXITED.
bool ExitedWith(const std::optional<int>& status, int code) {
  return status && WIFEXITED(*status) && WEXITSTATUS(*status) == code;
}

// The count a bridge that printed `listening` answers for the forum's topic; "no answer" when
// none comes.
std::string CountOf(const std::string& listening, const FakeEngine& forum, int id) {
  httplib::Client client(listening.substr(listening.find("http://")));
  const auto count =
      client.Get(ForumPath(forum.Forum()) + "/forums/post_test.php?post_id=" + std::to_string(id) +
                 "&how_many");
  // The body comes back whatever the status, so a failure shows up as a text that differs from the
  // expected count.
  return count ? count->body : "no answer";
}

// Whether a terminal shows `line` as the text it is: UTF-8 that the C library converts, with no
// control character in it.
bool PrintableText(std::string line) {
  // The cast matters where char is signed: bytes of UTF-8 letters would be negative there and pass
  // for control characters.
  for (const char byte : line) {
    if (static_cast<unsigned char>(byte) < 0x20 || byte == 0x7f) return false;
  }
  // Converting UTF-8 to itself changes nothing, but iconv still checks the input and returns -1
  // for a bad or cut-off sequence. The output therefore needs no more room than the input.
  const iconv_t utf8 = iconv_open("UTF-8", "UTF-8");
  std::string out(line.size(), '\0');
  char* in = line.data();
  size_t inLeft = line.size();
  char* to = out.data();
  size_t outLeft = out.size();
  const bool converted = iconv(utf8, &in, &inLeft, &to, &outLeft) != static_cast<size_t>(-1);
  iconv_close(utf8);
  return converted && inLeft == 0;
}

class BridgeProgramTest : public CheckerProgramTest {
 protected:
  // SaveSetupFile and LoadSetupFile both take a store beside the setup; a test uses this one for
  // both, so what it saves and what it loads agree.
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
  // SaveSetupFile and LoadSetupFile are given no path and work in the current folder, so the test
  // steps into the user's folder for them and back out before it runs the program.
  std::filesystem::current_path(folder.File("user"));
  ASSERT_TRUE(SaveSetupFile({old, store}));
  std::filesystem::current_path(folder.path());

  // Both runs write to the same folder: the second has to replace the first one's addresses and
  // still keep the user's settings.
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
    ASSERT_TRUE(LoadSetupFile({setup, store}));
    std::filesystem::current_path(folder.path());
    // An IPv6 host needs brackets in a URL, or its colons would run into the one before the port.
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
  // Without --port the system picks a free one, and the bridge prints it at the end of its line,
  // after the last colon. This bridge is left running so that the port stays taken.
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
  // SOCK_CLOEXEC keeps the bridge started below from inheriting this listening socket.
  const int engine = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(bind(engine, reinterpret_cast<sockaddr*>(&address), length), 0);
  // Nothing calls accept: the kernel completes connections from the backlog by itself, so the
  // bridge connects, sends its request and gets no reply.
  ASSERT_EQ(listen(engine, 8), 0);
  // The address was bound with port 0, which lets the kernel choose; this reads back the port it
  // chose.
  ASSERT_EQ(getsockname(engine, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const std::string forum = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
  // A timeout of 60 seconds is far above the 5 allowed below, so a quick exit cannot come from the
  // request simply timing out.
  ChildProcess bridge = Run({"--engine", "discourse", "--forum", forum, "--timeout", "60"});
  const auto line = bridge.ReadLine(10);
  ASSERT_TRUE(line);
  httplib::Client client(line->substr(line->find("http://")));
  // Get blocks until the bridge answers or closes, hence the thread. No ASSERT may stand between
  // here and the join: its early return would destroy a joinable thread, which ends the whole test
  // program.
  std::thread asking([&client] { client.Get("/forums/post_test.php?post_id=1&how_many"); });
  // Gives the request time to reach the engine; a signal sent earlier could find nothing hanging.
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
    // rfind from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(line->rfind(c.says, 0), 0u) << *line;
    const auto status = program.Wait(10);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << c.option;
  }
}

// Hacker News has one interface, so no --forum; its pages are at another address. A click on a
// topic never seen asks nothing of the interface.
TEST_F(BridgeProgramTest, HackerNewsNeedsNoForumAndSendsClicksToItsPages) {
  // The second address ends in a slash, which must not be doubled before "item". The st=3 of the
  // click leaves no trace in either address.
  const struct {
    std::vector<std::string> args;
    std::string page;
  } cases[] = {
      {{"--engine", "hackernews"}, "https://news.ycombinator.com/item?id=5"},
      {{"--engine", "hackernews", "--pages", "http://127.0.0.1:9/hn/"},
       "http://127.0.0.1:9/hn/item?id=5"},
  };
  for (const auto& c : cases) {
    ChildProcess bridge = Run(c.args);
    const auto line = bridge.ReadLine(10);
    ASSERT_TRUE(line) << ReadBytes(folder.File("stderr.txt"));
    httplib::Client client(line->substr(line->find("http://")));
    // The client does not follow redirects unless told to, so the 302 itself is seen and no page
    // is fetched.
    const auto click = client.Get("/forums/index.php?t=5&st=3");
    ASSERT_TRUE(click);
    EXPECT_EQ(click->status, 302);
    EXPECT_EQ(click->get_header_value("Location"), c.page);
    bridge.Stop(SIGTERM);
  }
}

TEST_F(BridgeProgramTest, RefusesWhatItCannotBridge) {
  // A command line turned down ends with 2, while a failure met later, such as a bridge file that
  // cannot be read, ends with 1. A missing --forum gets the same message as an address of the
  // wrong kind.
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
      {{"--engine", "hackernews", "--pages", "news.example.org"}, "pages' address"},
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

// A topic's address pasted for its number: the id, and the engines whose addresses read so.
TEST_F(BridgeProgramTest, TellsTheTopicIdInATopicsAddress) {
  // The number after the slug is the id and the one behind it is not: /t/some-topic/1234/5 gives
  // 1234. An address with only p=15 gives none, and the scheme may be in capitals but has to be
  // http or https.
  const struct {
    std::string address;
    std::string id;  // none: no engine reads one
    std::string engine;
  } cases[] = {
      {"https://meta.discourse.org/t/some-topic/1234/5", "1234", "discourse"},
      {"https://meta.discourse.org/t/1234", "1234", "discourse"},
      {"https://discuss.flarum.org/d/5678-a-slug", "5678", "flarum"},
      {"https://community.nodebb.org/topic/42/a-title/3", "42", "nodebb"},
      {"https://www.phpbb.com/community/viewtopic.php?f=14&t=2637161#p15", "2637161", "phpbb"},
      {"HTTPS://example.org/forum/t/a-slug/77?u=ivan", "77", "discourse"},
      {"https://www.phpbb.com/community/viewtopic.php?p=15", "", ""},
      {"https://example.org/", "", ""},
      {"https://example.org/t/", "", ""},
      {"ftp://example.org/t/some-topic/1234", "", ""},
      {"1234", "", ""},
  };
  for (const auto& c : cases) {
    ChildProcess program = Run({"--topic-id", c.address});
    const std::string output = AllOutput(program);
    const auto status = program.Wait(10);
    if (c.id.empty()) {
      EXPECT_TRUE(ExitedWith(status, 1)) << c.address << ": " << output;
      EXPECT_NE(Errors().find("no engine reads a topic's id"), std::string::npos) << Errors();
      continue;
    }
    EXPECT_TRUE(ExitedWith(status, 0)) << c.address << ": " << Errors();
    // "ID (engine, engine)": later engines may read the same address too.
    std::istringstream first(output);
    std::string id;
    // Reading stops at the first space, so "1234 (discourse)" gives "1234".
    first >> id;
    EXPECT_EQ(id, c.id) << output;
    const std::string engines = output.substr(0, output.find('\n'));
    EXPECT_NE(engines.find(c.engine), std::string::npos) << c.address << ": " << output;
  }
}

// The README's table of engines is the one the engines' list prints.
TEST_F(BridgeProgramTest, TheReadmesEngineTableIsTheListsOwn) {
  ChildProcess program = Run({"--engines"});
  const std::string printed = AllOutput(program);
  EXPECT_TRUE(ExitedWith(program.Wait(10), 0));
  ASSERT_EQ(printed.rfind("| engine |", 0), 0u) << printed;
  const std::string readme = ReadBytes(TEMOSCOPE_SOURCE_DIR "/README.md");
  // The newlines on both sides make this match the whole heading line, not the same words inside a
  // longer one.
  const size_t section = readme.find("\n## Engines\n");
  ASSERT_NE(section, std::string::npos) << "no section \"Engines\" in README.md";
  // The added one steps over the newline, so the slice begins at the table's first bar.
  const size_t table = readme.find("\n|", section) + 1;
  // Moves on a row at a time to the first line that does not begin with a bar; the slice keeps the
  // newline of the last row, as the printed list does.
  size_t end = table;
  while (end < readme.size() && readme[end] == '|') end = readme.find('\n', end) + 1;
  EXPECT_EQ(readme.substr(table, end - table), printed)
      << "README.md's table differs: put in the output of temoscope-checker --engines";
}

// No engine named: the bridge finds it from the forum, says what it found and serves it.
TEST_F(BridgeProgramTest, FindsTheEngineOfAForumItIsNotTold) {
  FakeEngine forum;
  FakeReply front = Status(200, Fixture("discourse-front.html"));
  front.contentType = "text/html; charset=utf-8";
  forum.Set("/", front);
  forum.Set("/t/1.json", Status(200, R"({"title":"T","posts_count":3})"));
  // Leaving --engine out and giving "auto" have to lead to the same search and the same output.
  for (const std::vector<std::string>& engine :
       {std::vector<std::string>{}, std::vector<std::string>{"--engine", "auto"}}) {
    // The forum is given with a slash at its end, and the line that tells what was found has none.
    std::vector<std::string> args = {"--forum", forum.Forum() + "/"};
    args.insert(args.end(), engine.begin(), engine.end());
    ChildProcess bridge = Run(args);
    EXPECT_EQ(bridge.ReadLine(10), "found discourse at " + forum.Forum()) << Errors();
    const auto line = bridge.ReadLine(10);
    ASSERT_TRUE(line && line->rfind("listening on ", 0) == 0) << Errors();
    // 13 is the length of "listening on ", which the check above has confirmed.
    httplib::Client client(line->substr(13));
    // A forum named on the command line is served at the root, without the ForumPath prefix that
    // forums from a file have.
    const auto count = client.Get("/forums/post_test.php?post_id=1&how_many");
    ASSERT_TRUE(count);
    EXPECT_EQ(count->body, "2");
  }
}

TEST_F(BridgeProgramTest, AForumNoEngineRecognisesEndsWithTheEngines) {
  FakeEngine forum;
  forum.Set("/", Status(200, "<html><body>My own board</body></html>"));
  ChildProcess bridge = Run({"--forum", forum.Forum()});
  // The command line is valid here, so the code is 1: the failure comes from what the forum
  // answered.
  EXPECT_TRUE(ExitedWith(bridge.Wait(20), 1));
  EXPECT_NE(
      Errors().find("no engine recognised " + forum.Forum() + "; the engines: " + EngineNames()),
      std::string::npos)
      << Errors();
}

// The user's path: one command a forum adds it to the bridge's file, once, and sets up a program
// folder watching it under its own path on the bridge.
TEST_F(BridgeProgramTest, WriteSetupAddsTheForumOnceAndPointsAtItsPath) {
  FakeEngine forum;
  FakeReply front = Status(200, Fixture("flarum-front.html"));
  front.contentType = "text/html; charset=utf-8";
  forum.Set("/", front);
  // The file where the user's configuration lives: $XDG_CONFIG_HOME/temoscope/bridge.conf.
  setenv("XDG_CONFIG_HOME", folder.File("config").c_str(), 1);
  // The test makes neither of the two folders in this path, so the program has to create them.
  const std::string config = folder.File("config/temoscope/bridge.conf");
  // The first run adds the forum and the second finds it listed; the file must still hold one line
  // for it afterwards.
  for (int run = 0; run < 2; ++run) {
    ChildProcess setup =
        Run({"--write-setup", folder.File("app"), "--forum", forum.Forum(), "--port", "8631"});
    const std::string output = AllOutput(setup);
    EXPECT_TRUE(ExitedWith(setup.Wait(20), 0)) << Errors();
    EXPECT_NE(output.find(run == 0 ? "added " : "already"), std::string::npos) << output;
  }
  // The variable belongs to the whole test process, so later tests and the programs they start
  // would inherit it. The run below names the file with --config instead.
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(ReadBytes(config), forum.Forum() + " flarum\n");
  std::filesystem::current_path(folder.File("app"));
  SSetupData setup{};
  ASSERT_TRUE(LoadSetupFile({setup, store}));
  std::filesystem::current_path(folder.path());
  const std::string base = "http://127.0.0.1:8631/127.0.0.1:" + forum.Forum().substr(17);
  EXPECT_EQ(FieldText(setup.checkerUrl), base + "/forums/post_test.php");
  EXPECT_EQ(FieldText(setup.forumUrl), base + "/forums/index.php");

  // A forum that cannot be reached now is listed without its engine, for the bridge to find.
  ChildProcess offline = Run({"--write-setup", folder.File("app2"), "--forum", "http://127.0.0.1:9",
                              "--port", "8631", "--config", config});
  AllOutput(offline);
  EXPECT_TRUE(ExitedWith(offline.Wait(20), 0)) << Errors();
  // The new forum is appended without an engine, and the line already there stays as it was.
  EXPECT_EQ(ReadBytes(config), forum.Forum() + " flarum\nhttp://127.0.0.1:9\n");
  EXPECT_TRUE(Exists(folder.File("app2/setup.dat")));
}

// The user service's way: the forums of the file, an odd line told and skipped.
TEST_F(BridgeProgramTest, ServesTheForumsOfItsFile) {
  FakeEngine forum;
  forum.Set("/t/7.json", Status(200, R"({"title":"Seven","posts_count":8})"));
  const std::string config = folder.File("bridge.conf");
  WriteBytes(config, "# forums\nhttps://odd.example.org smf-2\n" + forum.Forum() + " discourse\n");
  ChildProcess bridge = Run({"--config", config});
  // Problems in the file are printed before the "listening on" line, so they have to be read
  // first.
  EXPECT_EQ(bridge.ReadLine(10), config + ", line 2: unknown engine \"smf-2\"; the engines: " +
                                     EngineNames() + " (skipped)");
  const auto line = bridge.ReadLine(10);
  ASSERT_TRUE(line && line->rfind("listening on ", 0) == 0) << Errors();
  EXPECT_EQ(CountOf(*line, forum, 7), "7");
  // True only if the program ended by itself on SIGTERM, not if the signal killed it.
  EXPECT_TRUE(WIFEXITED(bridge.Stop(SIGTERM)));
}

// Binary garbage in the file: a file past the cap is refused, a smaller one is told a few lines
// at a time as text, and the forum among the garbage is served.
TEST_F(BridgeProgramTest, GarbageInItsFileIsToldBrieflyAsText) {
  FakeEngine forum;
  forum.Set("/t/7.json", Status(200, R"({"title":"Seven","posts_count":8})"));
  const std::string config = folder.File("bridge.conf");
  // The fixed seed gives the same bytes on every run, so the number of lines told below does not
  // vary.
  std::mt19937 random(25);
  const auto garbage = [&random](size_t size) {
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random());
    return bytes;
  };
  // 5 MiB is over the cap, so the whole file is refused, the good line at its end included.
  WriteBytes(config, garbage(5 << 20) + "\n" + forum.Forum() + " discourse\n");
  ChildProcess big = Run({"--config", config});
  EXPECT_TRUE(ExitedWith(big.Wait(20), 1));
  EXPECT_NE(Errors().find(config + " is over 1 MiB"), std::string::npos);

  // 900 KiB is 921600 bytes, under the cap of 1048576. The newline ends the last garbage line, so
  // the forum stands on a line of its own.
  WriteBytes(config, garbage(900 << 10) + "\n" + forum.Forum() + " discourse\n");
  ChildProcess bridge = Run({"--config", config});
  std::vector<std::string> told;
  std::optional<std::string> line;
  // Ends at the "listening on" line or when no line comes; the ASSERT below tells the two apart.
  while ((line = bridge.ReadLine(10)) && line->rfind("listening on ", 0) != 0) {
    told.push_back(*line);
  }
  ASSERT_TRUE(line) << "not listening";
  // 20 problems and one closing line with the number of the rest. Random bytes hold a newline
  // about once in 256, so there are some thousands of odd lines.
  ASSERT_EQ(told.size(), 21u);
  for (const std::string& problem : told) {
    EXPECT_EQ(problem.rfind(config + ", ", 0), 0u);
    EXPECT_TRUE(PrintableText(problem));
    // A garbage line can be far longer than this, so the message has to shorten what it quotes.
    // The path is counted apart because its length depends on the temporary folder.
    EXPECT_LT(problem.size(), config.size() + 200);
  }
  EXPECT_TRUE(told.back().starts_with(config + ", and ") &&
              told.back().ends_with(" more lines skipped"));
  EXPECT_EQ(CountOf(*line, forum, 7), "7");
  EXPECT_TRUE(WIFEXITED(bridge.Stop(SIGTERM)));
}

TEST_F(BridgeProgramTest, ABridgeFileThatCannotBeReadIsTold) {
  const std::string config = folder.File("bridge.conf");
  // A folder in the file's place cannot be read by anyone, whereas permission bits would not stop
  // a test run as root.
  std::filesystem::create_directory(config);
  const std::vector<std::string> commands[] = {
      {"--config", config},
      {"--config", config, "--write-setup", folder.File("app"), "--forum", "http://127.0.0.1:9",
       "--port", "8631"},
  };
  for (const auto& args : commands) {
    ChildProcess program = Run(args);
    EXPECT_TRUE(ExitedWith(program.Wait(20), 1)) << args.size();
    EXPECT_NE(Errors().find("cannot read " + config), std::string::npos) << Errors();
  }
  // The second command has to fail before it writes the setup, or the program folder would point
  // at a forum that the file does not list.
  EXPECT_FALSE(Exists(folder.File("app/setup.dat")));
}

}  // namespace
