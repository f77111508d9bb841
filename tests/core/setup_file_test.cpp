/*
 * Checks how a 2442-byte setup.dat and a separate password store together fill and save one
 * settings record. Tests put bytes into setup.dat or let startup write the defaults, load or save
 * through an access that ties record and store together, then compare file, record and store. A
 * save writes the texts and numbers to the file but leaves its password field zero, and the
 * password goes to the store. With slow, locked or failing stores, the order of load, answer,
 * typing and save decides which password stays.
 */
#include "records/setup_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "file_size_limit.h"
#include "support/memory_password_store.h"
#include "support/temp_dir.h"
#include "text/fixed_text.h"

namespace {

const std::string kSample = TEMOSCOPE_FIXTURES "/setup-sample.dat";

// The access is built from the record and the store, so both are declared before it.
struct SetupFixture : testing::Test {
  SSetupData setup{};
  MemoryPasswordStore store;
  SetupAccess access{setup, store};
  TempDir dir;
};

// A text as it stands at `offset` in raw file bytes.
std::string TextAt(const std::string& bytes, size_t offset) {
  // Reads to the next zero byte and knows no field width: a field without a zero would show its
  // neighbour's text too.
  return std::string(bytes.c_str() + offset);
}

int32_t NumberAt(const std::string& bytes, size_t offset) {
  int32_t value;
  // Copied as bytes because a number may stand at an unaligned offset such as 1979. The caller
  // must leave four bytes after `offset`.
  std::memcpy(&value, bytes.data() + offset, 4);
  return value;
}

}  // namespace

TEST_F(SetupFixture, ReadsTheSampleAndTakesThePasswordLeftInIt) {
  WriteBytes(dir.File("setup.dat"), ReadBytes(kSample));
  // The store holds another password to show which one wins: a filled field in the file does.
  store.stored = "from-store";
  ASSERT_TRUE(LoadSetupFile(access));
  EXPECT_EQ(FieldText(setup.checkerUrl), "http://checker.test/forums/post_test.php");
  EXPECT_EQ(FieldText(setup.checkerPostVar), "post_id");
  EXPECT_EQ(FieldText(setup.nameKey), "name");
  EXPECT_EQ(FieldText(setup.repliesKey), "how_many");
  EXPECT_EQ(FieldText(setup.forumUrl), "http://forum.test/forums/index.php");
  EXPECT_EQ(FieldText(setup.topicVar), "t");
  EXPECT_EQ(FieldText(setup.forumVar), "f");
  EXPECT_EQ(FieldText(setup.sessionVar), "s");
  EXPECT_EQ(FieldText(setup.startVar), "st");
  EXPECT_EQ(FieldText(setup.extraVars), "");
  // The plus makes a copy, since the macro takes references and a field at offset 1979 is not
  // aligned for one.
  EXPECT_EQ(+setup.interval, -1);
  EXPECT_EQ(FieldText(setup.proxyHost), "proxy.test");
  EXPECT_EQ(+setup.proxyPort, 3128);
  EXPECT_EQ(FieldText(setup.proxyLogin), "\xEB\xEE\xE3\xE8\xED");  // "логин"
  EXPECT_EQ(FieldText(setup.proxyPassword), "secret-in-file");
}

TEST_F(SetupFixture, ThePasswordMovesToTheStoreOnTheNextWrite) {
  const std::string sample = ReadBytes(kSample);
  WriteBytes(dir.File("setup.dat"), sample);
  ASSERT_TRUE(LoadSetupFile(access));
  ASSERT_TRUE(SaveSetupFile(access));
  const std::string written = ReadBytes(dir.File("setup.dat"));
  ASSERT_EQ(written.size(), 2442u);
  // The password field is the last 100 bytes, 2342 to 2441; all before it must survive a load and
  // save unchanged.
  EXPECT_EQ(written.substr(2342), std::string(100, '\0'));
  EXPECT_EQ(written.find("secret-in-file"), std::string::npos);
  EXPECT_EQ(written.substr(0, 2342), sample.substr(0, 2342));
  EXPECT_EQ(store.stored, "secret-in-file");
  EXPECT_EQ(FieldText(setup.proxyPassword), "secret-in-file") << "still in effect";
}

TEST_F(SetupFixture, AnEmptyPasswordFieldIsFilledFromTheStore) {
  ApplySetupDefaults(setup);
  ASSERT_TRUE(SaveSetupFile(access));
  setup = SSetupData{};
  // Set after the save, which would have removed it along with the empty password. Of the 150
  // characters 99 fit, as the field's 100th byte is the closing zero.
  store.stored = std::string(150, 'p');
  ASSERT_TRUE(LoadSetupFile(access));
  EXPECT_EQ(FieldText(setup.proxyPassword), std::string(99, 'p'));
}

TEST_F(SetupFixture, AnEmptyPasswordRemovesTheStoredOne) {
  ApplySetupDefaults(setup);
  store.stored = "old";
  ASSERT_TRUE(SaveSetupFile(access));
  EXPECT_EQ(store.stored, "");
}

TEST_F(SetupFixture, FirstStartWritesTheDefaultsAtTheirOffsets) {
  ASSERT_TRUE(LoadSettingsAtStartup(access));
  const std::string bytes = ReadBytes(dir.File("setup.dat"));
  ASSERT_EQ(bytes.size(), 2442u);
  // Each offset is the sum of the widths before it: checkerUrl takes 512 bytes, checkerPostVar
  // 100, so nameKey starts at 612. extraVars takes 255 from 1724, which puts interval at 1979 with
  // no padding. A changed width moves every later field and the file size a load accepts.
  EXPECT_EQ(TextAt(bytes, 0), "http://forum.example.org/forums/post_test.php");
  EXPECT_EQ(TextAt(bytes, 512), "post_id");
  EXPECT_EQ(TextAt(bytes, 612), "name");
  EXPECT_EQ(TextAt(bytes, 712), "how_many");
  EXPECT_EQ(TextAt(bytes, 812), "http://forum.example.org/forums/index.php");
  EXPECT_EQ(TextAt(bytes, 1324), "t");
  EXPECT_EQ(TextAt(bytes, 1424), "f");
  EXPECT_EQ(TextAt(bytes, 1524), "s");
  EXPECT_EQ(TextAt(bytes, 1624), "st");
  EXPECT_EQ(TextAt(bytes, 1724), "act=ST");
  EXPECT_EQ(NumberAt(bytes, 1979), 300);
  EXPECT_EQ(TextAt(bytes, 1983), "");
  EXPECT_EQ(NumberAt(bytes, 2238), 0);
  EXPECT_EQ(TextAt(bytes, 2242), "");
  EXPECT_EQ(bytes.substr(2342), std::string(100, '\0'));
  size_t textBytes = 0;
  for (const char* text : {kDefaultCheckerUrl, "post_id", "name", "how_many", kDefaultForumUrl, "t",
                           "f", "s", "st", "act=ST"}) {
    textBytes += std::strlen(text);
  }
  // The 2 stands for interval: 300 is stored as 2C 01 00 00, two bytes that are not zero.
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\0'), 2442 - textBytes - 2)
      << "every byte after each text is zero";
}

TEST_F(SetupFixture, BytesAfterTheTerminatingZeroAreIgnored) {
  std::string bytes = ReadBytes(kSample);
  // Eleven bytes are the t, the zero and the nine letters after it; the literal's own closing zero
  // stays out.
  std::memcpy(bytes.data() + 1324, "t\0leftovers", 11);
  WriteBytes(dir.File("setup.dat"), bytes);
  ASSERT_TRUE(LoadSetupFile(access));
  EXPECT_EQ(FieldText(setup.topicVar), "t");
}

class SetupFileSize : public testing::TestWithParam<size_t> {};

TEST_P(SetupFileSize, AWrongSizeIsKeptAsBadAndReplacedByDefaults) {
  SSetupData setup{};
  MemoryPasswordStore store;
  TempDir dir;
  const std::string bytes(GetParam(), '\x5A');
  WriteBytes(dir.File("setup.dat"), bytes);
  EXPECT_FALSE(LoadSetupFile({setup, store}));
  EXPECT_EQ(+setup.interval, 0) << "a failed read leaves the record unchanged";
  ASSERT_TRUE(LoadSettingsAtStartup({setup, store}));
  EXPECT_EQ(+setup.interval, 300);
  EXPECT_EQ(ReadBytes(dir.File("setup.dat")).size(), 2442u);
  EXPECT_EQ(ReadBytes(dir.File("setup.dat.bad")), bytes);
}

// 2441 and 2443 miss the accepted size by one byte on either side.
INSTANTIATE_TEST_SUITE_P(Sizes, SetupFileSize, testing::Values(1, 539, 2441, 2443, 100000));

TEST_F(SetupFixture, ZeroAndRandomFilledFilesOfTheRightSizeLoadWithoutHarm) {
  WriteBytes(dir.File("setup.dat"), std::string(2442, '\0'));
  ASSERT_TRUE(LoadSettingsAtStartup(access));
  // 0 and not the default 300: the zeros were read as a valid file, not replaced.
  EXPECT_EQ(+setup.interval, 0);
  std::string noise(2442, '\0');
  // 7919 is odd, so any 256 bytes in a row hold each byte value once, zeros and control bytes
  // included.
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>(i * 7919 + 13);
  WriteBytes(dir.File("setup.dat"), noise);
  ASSERT_TRUE(LoadSettingsAtStartup(access));
  EXPECT_LE(FieldText(setup.checkerUrl).size(), 512u);
}

TEST_F(SetupFixture, StartupFailsWhenTheDefaultsCannotBeWritten) {
  // The 2442 bytes do not fit in 100, so the write fails midway; no partial setup.dat may stay
  // behind.
  FileSizeLimit fullDisk(100);
  EXPECT_FALSE(LoadSettingsAtStartup(access));
  EXPECT_FALSE(Exists(dir.File("setup.dat")));
}

TEST_F(SetupFixture, AFailedSaveLeavesTheOldFileWhole) {
  const std::string sample = ReadBytes(kSample);
  WriteBytes(dir.File("setup.dat"), sample);
  ApplySetupDefaults(setup);
  {
    FileSizeLimit fullDisk(100);
    EXPECT_FALSE(SaveSetupFile(access));
  }
  EXPECT_EQ(ReadBytes(dir.File("setup.dat")), sample);
}

// A setup.dat of the defaults with an empty password field, over a store holding `stored`.
struct StoredPasswordFixture : SetupFixture {
  // The file is made from the record's own bytes, because SaveSetupFile would also act on the
  // store. The record is then cleared, so what a test finds in it came from a load.
  void SetUp() override {
    ApplySetupDefaults(setup);
    WriteBytes(dir.File("setup.dat"),
               std::string_view(reinterpret_cast<const char*>(&setup), sizeof setup));
    setup = SSetupData{};
    store.stored = "kept";
    access.password->onStoreFailed = [this](const std::string& error) {
      failures.push_back(error);
    };
  }
  // MarkPasswordChanged is not given the record, so the text has to be put into the field
  // separately.
  void TypePassword(const std::string& password) {
    StoreField(setup.proxyPassword, password);
    MarkPasswordChanged(*access.password);
  }
  std::vector<std::string> failures;
};

struct UnansweredStore : StoredPasswordFixture, testing::WithParamInterface<const char*> {};

TEST_P(UnansweredStore, KeepsItsPasswordThroughASave) {
  store.locked = GetParam() == std::string("locked");
  store.slow = GetParam() == std::string("slow");
  ASSERT_TRUE(LoadSetupFile(access));
  EXPECT_EQ(FieldText(setup.proxyPassword), "");
  // The password is empty only because the store gave no answer, so this save must not count as a
  // removal.
  ASSERT_TRUE(SaveSetupFile(access));
  EXPECT_EQ(store.stored, "kept");
  EXPECT_EQ(store.waiting.size(), store.slow ? 1u : 0u) << "only the read";

  store.locked = false;
  store.AnswerWaiting();
  // The unlocked store answers this second load. The slow one has answered already, and its
  // password must survive reading a file with an empty field.
  ASSERT_TRUE(LoadSetupFile(access));
  EXPECT_EQ(FieldText(setup.proxyPassword), "kept");
  EXPECT_TRUE(failures.empty());
}

INSTANTIATE_TEST_SUITE_P(Stores, UnansweredStore, testing::Values("locked", "slow"));

TEST_F(StoredPasswordFixture, ALateAnswerReachesTheRecord) {
  store.slow = true;
  ASSERT_TRUE(LoadSetupFile(access));
  ASSERT_TRUE(LoadSetupFile(access));
  EXPECT_EQ(store.waiting.size(), 1u) << "one question at a time";
  store.AnswerWaiting();
  EXPECT_EQ(FieldText(setup.proxyPassword), "kept");
}

TEST_F(StoredPasswordFixture, ATypedPasswordWinsOverALateAnswer) {
  store.slow = true;
  ASSERT_TRUE(LoadSetupFile(access));
  TypePassword("typed");
  ASSERT_TRUE(SaveSetupFile(access));
  store.AnswerWaiting();
  EXPECT_EQ(FieldText(setup.proxyPassword), "typed");
  EXPECT_EQ(store.stored, "typed");
}

TEST_F(StoredPasswordFixture, AnAnswerAfterTheAccessIsGoneReachesNothing) {
  store.slow = true;
  {
    SSetupData gone{};
    // The access is a temporary that ends with this statement, and `gone` ends with the block, so
    // the answer comes when neither exists.
    ASSERT_TRUE(LoadSetupFile({gone, store}));
  }
  store.AnswerWaiting();  // AddressSanitizer watches
  EXPECT_EQ(FieldText(setup.proxyPassword), "");
}

TEST_F(StoredPasswordFixture, AFailedWriteKeepsThePasswordForTheRunAndTellsOnce) {
  ASSERT_TRUE(LoadSetupFile(access));
  store.failing = true;
  TypePassword("new");
  // The save succeeds although the store refuses: its result speaks for the file, and the store's
  // failure goes to onStoreFailed.
  ASSERT_TRUE(SaveSetupFile(access));
  ASSERT_EQ(failures, std::vector<std::string>{"the store is locked"});
  EXPECT_EQ(store.stored, "kept");

  // Read again from the file, the password stays the one in effect, and the next save offers
  // it to the store again.
  ASSERT_TRUE(LoadSetupFile(access));
  // The file's field is empty and the store still holds the old password, so this one can only be
  // what the access remembers.
  EXPECT_EQ(FieldText(setup.proxyPassword), "new");
  store.failing = false;
  ASSERT_TRUE(SaveSetupFile(access));
  EXPECT_EQ(store.stored, "new");
  EXPECT_EQ(failures.size(), 1u);
}

// The store is asked at start only where a proxy login needs the password; otherwise its
// libraries stay unloaded until the settings window opens, and nothing is removed meanwhile.
struct StartQuestion {
  const char* name;
  const char* login;
  bool askedAtStart;
};

class StoreAtStart : public SetupFixture, public testing::WithParamInterface<StartQuestion> {};

TEST_P(StoreAtStart, IsAskedOnlyWhenALoginNeedsThePassword) {
  ApplySetupDefaults(setup);
  StoreField(setup.proxyLogin, GetParam().login);
  ASSERT_TRUE(SaveSetupFile(access));
  // The fixture's own pair only prepares the file; the start gets a fresh record and a store that
  // has seen no save.
  SSetupData started{};
  MemoryPasswordStore passwords;
  passwords.stored = "kept";
  passwords.slow = true;
  const SetupAccess startAccess{started, passwords};
  ASSERT_TRUE(LoadSettingsAtStartup(startAccess));
  EXPECT_EQ(passwords.waiting.size(), GetParam().askedAtStart ? 1u : 0u);

  passwords.AnswerWaiting();
  // Without a login the password is empty here because the store was never asked. The
  // AnswerWaiting that follows lets through whatever the save left waiting, so a removal would
  // show.
  ASSERT_TRUE(SaveSetupFile(startAccess));  // e.g. at exit
  passwords.AnswerWaiting();
  EXPECT_EQ(passwords.stored, "kept") << "a save before any answer leaves the store alone";
  EXPECT_EQ(FieldText(started.proxyPassword), GetParam().askedAtStart ? "kept" : "");

  ASSERT_TRUE(LoadSetupFile(startAccess));  // the settings window opens
  passwords.AnswerWaiting();
  EXPECT_EQ(FieldText(started.proxyPassword), "kept");
}

INSTANTIATE_TEST_SUITE_P(Setup, StoreAtStart,
                         testing::Values(StartQuestion{"NoLogin", "", false},
                                         StartQuestion{"Login", "user", true}),
                         [](const testing::TestParamInfo<StartQuestion>& info) {
                           return info.param.name;
                         });

// A file of 100 bytes is refused, so defaults with an empty password are written. Unlike the plain
// save of an empty password above, this must not clear the store.
TEST_F(SetupFixture, TheDefaultsOfAnUnreadableFileLeaveTheStoredPasswordAlone) {
  WriteBytes(dir.File("setup.dat"), std::string(100, 'x'));
  store.stored = "kept";
  store.slow = true;
  ASSERT_TRUE(LoadSettingsAtStartup(access));
  EXPECT_TRUE(store.waiting.empty()) << "the store is not even called";
  store.AnswerWaiting();
  EXPECT_EQ(store.stored, "kept");
}
