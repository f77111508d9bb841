// bridge.conf as any editor, script or accident may leave it: a file too big to be a list of
// forums, more forums than one bridge serves, and words that are not text.
#include "checker/bridge/bridge_config_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "checker/bridge/bridge_config.h"
#include "checker/engines/engine_list.h"
#include "support/temp_dir.h"

namespace {

// The bytes this process has asked the kernel to read so far.
long long BytesRead() {
  std::ifstream io("/proc/self/io");
  std::string name;
  long long value = 0;
  while (io >> name >> value) {
    // Each line holds a label with its colon, then a number, so the paired reads step line by
    // line. The count covers bytes handed over by read calls even when they come from the page
    // cache.
    if (name == "rchar:") return value;
  }
  return -1;
}

TEST(ReadBridgeConfigFile, AFileOverTheCapIsRefusedUnread) {
  TempDir folder;
  const std::string config = folder.File("bridge.conf");
  // No file exists yet: that gives an empty optional, not an exception, so a missing file can be
  // told from a refused one.
  EXPECT_EQ(ReadBridgeConfigFile(config), std::nullopt);
  const struct {
    std::uintmax_t size;
    bool read;
  } cases[] = {
      {0, true}, {kBridgeConfigCap, true}, {kBridgeConfigCap + 1, false}, {64 << 20, false}};
  for (const auto& c : cases) {
    // Each case starts from the same nine bytes, which the resize cuts to 0 or pads with zeros.
    WriteBytes(config, "# forums\n");
    std::filesystem::resize_file(config, c.size);  // sparse: no disk spent on the zeros
    const long long before = BytesRead();
    if (c.read) {
      EXPECT_EQ(ReadBridgeConfigFile(config).value_or("").size(), c.size);
    } else {
      try {
        ReadBridgeConfigFile(config);
        ADD_FAILURE() << c.size << " bytes read";
      } catch (const BridgeConfigError& error) {
        EXPECT_EQ(std::string(error.what()), config + " is over 1 MiB");
      }
    }
    // The extra 4096 leaves room for BytesRead's own reading of its small file, while reading the
    // 64 MiB case whole would go far past the bound.
    EXPECT_LE(BytesRead() - before, static_cast<long long>(kBridgeConfigCap) + 4096) << c.size;
  }
}

TEST(ReadBridgeConfig, ServesTheFirstThousandForumsAndSaysWhatIsLeftOnce) {
  std::string text = "https://f1.example.org discourse\n";
  for (int i = 2; i <= 1004; ++i) text += "https://f" + std::to_string(i) + ".example.org\n";
  text += "https://f1.example.org\n";
  const BridgeConfig config = ReadBridgeConfig(text);
  ASSERT_EQ(config.forums.size(), kMostBridgeForums);
  EXPECT_EQ(config.forums.back().site.forum, "https://f1000.example.org");
  const std::vector<std::string> problems = {
      "lines 1001 to 1004: 4 forums beyond the first 1,000",
      "line 1005: the same forum as line 1",
  };
  EXPECT_EQ(config.problems, problems);
  EXPECT_EQ(ReadBridgeConfig(text + "https://f1005.example.org\n").problems.front(),
            "lines 1001 to 1006: 5 forums beyond the first 1,000");
  EXPECT_EQ(ReadBridgeConfig(text.substr(0, text.find("https://f1002."))).problems,
            std::vector<std::string>{"line 1001: a forum beyond the first 1,000"});
}

// A problem's words reach a terminal or a log: never a control byte, never bytes that are not
// UTF-8, never a whole line of garbage.
TEST(ReadBridgeConfig, ShowsTheWordsOfAProblemEscapedAndCut) {
  const std::string address = "not an http or https forum address: ";
  // Well-formed UTF-8 stays as it is, while control bytes, DEL and stray bytes become \xNN. The
  // surrogate, the overlong form and the code point past U+10FFFF look like sequences but are not
  // valid, so each of their bytes is escaped. The first case passes its length, 7, because a zero
  // byte inside would end the string early.
  const struct {
    std::string line;
    std::string problem;
  } cases[] = {
      {std::string("fo\x01o\x7f\0x", 7), address + "fo\\x01o\\x7f\\x00x"},
      {"\x1b[31mred", address + "\\x1b[31mred"},
      {"f\xc3\xa9t\xe2\x80\xa6", address + "f\xc3\xa9t\xe2\x80\xa6"},
      {"\xff\xc3(\xe2\x80", address + "\\xff\\xc3(\\xe2\\x80"},
      {"\xed\xa0\x80\xc0\xaf\xf4\x90\x80\x80", address + "\\xed\\xa0\\x80\\xc0\\xaf"
                                                         "\\xf4\\x90\\x80\\x80"},
      {std::string(200, 'a'), address + std::string(80, 'a') + "\xe2\x80\xa6"},
      {std::string(30, '\x01'), address +
                                    [] {
                                      // The limit of 80 applies to the text as shown: an escaped
                                      // byte takes 4 characters, so 20 of the 30 fit. In the next
                                      // case a two-byte letter after 79 others would reach 81, so
                                      // it is dropped whole, not split.
                                      std::string cut;
                                      for (int i = 0; i < 20; ++i) cut += "\\x01";
                                      return cut + "\xe2\x80\xa6";
                                    }()},
      {std::string(79, 'a') + "\xc3\xa9", address + std::string(79, 'a') + "\xe2\x80\xa6"},
      {"https://a.example.org colour=\x1b[2J", "not a setting: colour=\\x1b[2J"},
      {"https://a.example.org \x9b"
       "31m",
       "unknown engine \"\\x9b31m\"; the engines: " + EngineNames()},
  };
  for (const auto& c : cases) {
    const BridgeConfig config = ReadBridgeConfig(c.line + "\n");
    ASSERT_EQ(config.problems.size(), 1u) << c.problem;
    EXPECT_EQ(config.problems[0], "line 1: " + c.problem);
  }
}

}  // namespace
