// The keyring store against real keyrings: one that works (a private gnome-keyring on a private
// session bus), one that cannot be opened, and a session bus that leads nowhere. ctest runs each
// suite in its own surroundings (CMakeLists.txt beside this file).
#include "settings/keychain_store.h"

#include <gtest/gtest.h>
#include <qt6keychain/keychain.h>

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>
#include <memory>
#include <optional>

#include "records/setup_file.h"
#include "support/temp_dir.h"
#include "text/fixed_text.h"

namespace {

const std::string kPassword = "\xEF\xE0\xF0\xEE\xEB\xFC-1 &x";  // "пароль-1 &x" in Windows-1251
constexpr int kAnswerWait = 30000;

struct ReadAnswer {
  StoredPassword outcome;
  std::string password;
  bool operator==(const ReadAnswer&) const = default;
};

void PrintTo(const ReadAnswer& answer, std::ostream* out) {
  *out << int(answer.outcome) << " \"" << answer.password << '"';
}

// The answer is held apart from the caller, so that one coming after a failed wait harms nothing.
ReadAnswer ReadNow(PasswordStore& store) {
  auto answer = std::make_shared<std::optional<ReadAnswer>>();
  store.Read([answer](StoredPassword outcome, const std::string& password) {
    *answer = ReadAnswer{outcome, password};
  });
  EXPECT_TRUE(QTest::qWaitFor([&] { return answer->has_value(); }, kAnswerWait));
  return answer->value_or(ReadAnswer{StoredPassword::kUnreachable, "no answer"});
}

// The error, empty when done.
std::string WriteNow(PasswordStore& store, const std::string& password) {
  auto error = std::make_shared<std::optional<std::string>>();
  store.Write(password, [error](const std::string& text) { *error = text; });
  EXPECT_TRUE(QTest::qWaitFor([&] { return error->has_value(); }, kAnswerWait));
  return error->value_or("no answer");
}

ReadAnswer Found(const std::string& password) {
  return {StoredPassword::kFound, password};
}
const ReadAnswer kAbsent{StoredPassword::kAbsent, ""};

// Waits until a fresh store reads `expected` in the current folder, for changes that the
// settings code makes without waiting.
bool ComesToHold(const ReadAnswer& expected) {
  return QTest::qWaitFor(
      [&] {
        KeychainStore fresh;
        return ReadNow(fresh) == expected;
      },
      kAnswerWait);
}

// An entry under a key of our choice, as older builds kept theirs; its error and text.
std::pair<QKeychain::Error, QString> RunRawJob(QKeychain::Job* job, const QString& key) {
  std::unique_ptr<QKeychain::Job> owned(job);
  job->setAutoDelete(false);
  job->setInsecureFallback(false);
  job->setKey(key);
  QSignalSpy finished(job, &QKeychain::Job::finished);
  job->start();
  EXPECT_TRUE(finished.wait(kAnswerWait));
  const auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(job);
  return {job->error(), read ? read->textData() : QString()};
}

std::pair<QKeychain::Error, QString> ReadEntry(const QString& key) {
  return RunRawJob(new QKeychain::ReadPasswordJob(QStringLiteral("Temoscope")), key);
}

void WriteEntry(const QString& key, const QString& password) {
  auto* job = new QKeychain::WritePasswordJob(QStringLiteral("Temoscope"));
  job->setTextData(password);
  ASSERT_EQ(RunRawJob(job, key).first, QKeychain::NoError);
}

struct KeyringFixture : testing::Test {
  TempDir dir;
  SSetupData setup{};
  KeychainStore store;
  SetupAccess access{setup, store};
};

using WorkingKeyring = KeyringFixture;

TEST_F(WorkingKeyring, APasswordWrittenIsReadBackByAnotherStore) {
  ASSERT_EQ(WriteNow(store, kPassword), "");
  KeychainStore another;
  EXPECT_EQ(ReadNow(another), Found(kPassword));
  ASSERT_EQ(WriteNow(store, "second"), "");
  EXPECT_EQ(ReadNow(another), Found("second"));
}

TEST_F(WorkingKeyring, SettingsKeepThePasswordThereAndNotInTheFile) {
  ApplySetupDefaults(setup);
  StoreField(setup.proxyPassword, kPassword);
  ASSERT_TRUE(SaveSetupFile(access));
  const std::string file = ReadBytes(dir.File("setup.dat"));
  ASSERT_EQ(file.size(), sizeof(SSetupData));
  EXPECT_EQ(file.find("\xEF\xE0\xF0\xEE\xEB\xFC"), std::string::npos);
  EXPECT_EQ(file.substr(2342, 100), std::string(100, '\0'));
  EXPECT_TRUE(ComesToHold(Found(kPassword)));

  // The file's empty field takes the password from the keyring, once it answers.
  SSetupData loaded{};
  KeychainStore another;
  SetupAccess anotherAccess{loaded, another};
  ASSERT_TRUE(LoadSetupFile(anotherAccess));
  EXPECT_EQ(FieldText(loaded.checkerUrl), kDefaultCheckerUrl);
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return FieldText(loaded.proxyPassword) == kPassword; }, kAnswerWait));
}

TEST_F(WorkingKeyring, APasswordLeftInTheFileWinsAndMovesToTheKeyringOnTheNextSave) {
  ASSERT_EQ(WriteNow(store, "from-keyring"), "");
  ApplySetupDefaults(setup);
  StoreField(setup.proxyPassword, "from-file");
  WriteBytes(dir.File("setup.dat"),
             std::string_view(reinterpret_cast<const char*>(&setup), sizeof setup));
  SSetupData loaded{};
  SetupAccess loadedAccess{loaded, store};
  ASSERT_TRUE(LoadSetupFile(loadedAccess));
  EXPECT_EQ(FieldText(loaded.proxyPassword), "from-file");
  ASSERT_TRUE(SaveSetupFile(loadedAccess));
  EXPECT_TRUE(ComesToHold(Found("from-file")));
  EXPECT_EQ(ReadBytes(dir.File("setup.dat")).find("from-file"), std::string::npos);
}

TEST_F(WorkingKeyring, AnEmptyPasswordRemovesIt) {
  ASSERT_EQ(WriteNow(store, kPassword), "");
  ApplySetupDefaults(setup);
  ASSERT_TRUE(SaveSetupFile(access));
  EXPECT_TRUE(ComesToHold(kAbsent));
  auto error = std::make_shared<std::optional<std::string>>();
  store.Remove([error](const std::string& text) { *error = text; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return error->has_value(); }, kAnswerWait));
  EXPECT_EQ(**error, "") << "nothing left to remove is no failure";
}

TEST_F(WorkingKeyring, EachFolderKeepsItsOwnPassword) {
  ASSERT_EQ(WriteNow(store, "first"), "");
  {
    TempDir second;
    EXPECT_EQ(ReadNow(store), kAbsent);
    ASSERT_EQ(WriteNow(store, "second"), "");
    EXPECT_EQ(ReadNow(store), Found("second"));
  }
  EXPECT_EQ(ReadNow(store), Found("first"));
  const QString key = "proxyPassword:" + QDir(QString::fromStdString(dir.path())).canonicalPath();
  EXPECT_EQ(ReadEntry(key), std::pair(QKeychain::NoError, QStringLiteral("first")));
}

TEST_F(WorkingKeyring, TheEntryOfOlderBuildsGoesToTheFirstFolderThatReads) {
  WriteEntry("proxyPassword", QString::fromUtf8("старый"));
  EXPECT_EQ(ReadNow(store), Found("\xF1\xF2\xE0\xF0\xFB\xE9"));
  EXPECT_TRUE(QTest::qWaitFor(
      [] { return ReadEntry("proxyPassword").first == QKeychain::EntryNotFound; }, kAnswerWait));
  {
    TempDir second;
    EXPECT_EQ(ReadNow(store), kAbsent);
  }
  EXPECT_EQ(ReadNow(store), Found("\xF1\xF2\xE0\xF0\xFB\xE9")) << "now from its own entry";
}

// The program's end comes right after the save: nothing runs the event loop any more but the
// store's own wait.
TEST_F(WorkingKeyring, APasswordSavedJustBeforeTheProgramEndsIsKept) {
  QProcess program;
  program.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=ProgramEnd.*"});
  ASSERT_TRUE(program.waitForFinished(kAnswerWait));
  ASSERT_EQ(program.exitCode(), 0) << program.readAllStandardOutput().toStdString();
  EXPECT_EQ(ReadNow(store), Found(kPassword));
}

// Only as the program of the test above.
TEST(ProgramEnd, SavesAndEnds) {
  KeychainStore ending;
  ending.Write(kPassword, {});
}

// Without a keyring the settings work as before; only the password is not kept, and nothing
// takes the keyring's silence for an empty one.
using NoKeyring = KeyringFixture;

TEST_F(NoKeyring, ReadsNothingAndKeepsNothing) {
  EXPECT_NE(WriteNow(store, kPassword), "");
  EXPECT_EQ(ReadNow(store).outcome, StoredPassword::kUnreachable);
  KeychainStore another;
  EXPECT_EQ(ReadNow(another).outcome, StoredPassword::kUnreachable);
}

TEST_F(NoKeyring, SettingsStillLoadAndSave) {
  std::vector<std::string> failures;
  access.password->onStoreFailed = [&failures](const std::string& error) {
    failures.push_back(error);
  };
  ASSERT_TRUE(LoadSettingsAtStartup(access));
  EXPECT_EQ(FieldText(setup.checkerUrl), kDefaultCheckerUrl);
  StoreField(setup.proxyPassword, kPassword);
  MarkPasswordChanged(*access.password);
  EXPECT_TRUE(SaveSetupFile(access));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !failures.empty(); }, kAnswerWait));
  EXPECT_EQ(FieldText(setup.proxyPassword), kPassword);  // kept for this run
  SSetupData loaded{};
  ASSERT_TRUE(LoadSetupFile({loaded, store}));
  EXPECT_EQ(FieldText(loaded.proxyPassword), "");
  EXPECT_EQ(+loaded.interval, kDefaultInterval);
}

// A keyring that holds this folder's entry but is locked, with no prompt that could open it. The
// session script fills it first and looks into it last, both times unlocked, in a folder of the
// private home.
struct HomeFolder : testing::Test {
  HomeFolder() {
    const std::string folder = qEnvironmentVariable("HOME").toStdString() + "/folder";
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
  }
  KeychainStore store;
};

using FilledKeyring = HomeFolder;

TEST_F(FilledKeyring, Fill) {
  ASSERT_EQ(WriteNow(store, "kept"), "");
}

TEST_F(FilledKeyring, StillHoldsItsPassword) {
  EXPECT_EQ(ReadNow(store), Found("kept"));
}

using LockedKeyring = HomeFolder;

TEST_F(LockedKeyring, AnEntryItCannotOpenIsNotAbsentAndSavingLeavesIt) {
  EXPECT_EQ(ReadNow(store).outcome, StoredPassword::kUnreachable);
  SSetupData setup{};
  SetupAccess access{setup, store};
  ApplySetupDefaults(setup);
  WriteBytes("setup.dat", std::string_view(reinterpret_cast<const char*>(&setup), sizeof setup));
  ASSERT_TRUE(LoadSetupFile(access));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !access.password->reading; }, kAnswerWait));
  ASSERT_TRUE(SaveSetupFile(access));  // as the settings window's OK with the password untouched
}

}  // namespace
