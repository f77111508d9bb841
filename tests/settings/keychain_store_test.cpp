// The keyring store against real keyrings: one that works (a private gnome-keyring on a private
// session bus), one that cannot be opened, and a session bus that leads nowhere. ctest runs each
// suite in its own surroundings (CMakeLists.txt beside this file).
#include "settings/keychain_store.h"

#include <gtest/gtest.h>

#include "settings/setup_file.h"
#include "support/temp_dir.h"
#include "text/fixed_text.h"

namespace {

const std::string kPassword = "\xEF\xE0\xF0\xEE\xEB\xFC-1 &x";  // "пароль-1 &x" in Windows-1251

struct KeyringFixture : testing::Test {
  TempDir dir;
  SSetupData setup{};
  std::mutex lock;
  KeychainStore store;
  SetupAccess access{setup, lock, store};
};

using WorkingKeyring = KeyringFixture;

TEST_F(WorkingKeyring, APasswordWrittenIsReadBackByAnotherStore) {
  ASSERT_TRUE(store.Write(kPassword));
  EXPECT_EQ(KeychainStore().Read(), kPassword);
  ASSERT_TRUE(store.Write("second"));
  EXPECT_EQ(KeychainStore().Read(), "second");
}

TEST_F(WorkingKeyring, SettingsKeepThePasswordThereAndNotInTheFile) {
  ApplySetupDefaults(setup);
  StoreField(setup.proxyPassword, kPassword);
  ASSERT_TRUE(SaveSetupFile(access));
  const std::string file = ReadBytes(dir.File("setup.dat"));
  ASSERT_EQ(file.size(), sizeof(SSetupData));
  EXPECT_EQ(file.find("\xEF\xE0\xF0\xEE\xEB\xFC"), std::string::npos);
  EXPECT_EQ(file.substr(2342, 100), std::string(100, '\0'));
  EXPECT_EQ(KeychainStore().Read(), kPassword);

  // The file's empty field takes the password from the keyring.
  SSetupData loaded{};
  KeychainStore another;
  ASSERT_TRUE(LoadSetupFile({loaded, lock, another}));
  EXPECT_EQ(FieldText(loaded.proxyPassword), kPassword);
  EXPECT_EQ(FieldText(loaded.checkerUrl), kDefaultCheckerUrl);
}

TEST_F(WorkingKeyring, APasswordLeftInTheFileWinsAndMovesToTheKeyringOnTheNextSave) {
  ASSERT_TRUE(store.Write("from-keyring"));
  ApplySetupDefaults(setup);
  StoreField(setup.proxyPassword, "from-file");
  WriteBytes(dir.File("setup.dat"),
             std::string_view(reinterpret_cast<const char*>(&setup), sizeof setup));
  SSetupData loaded{};
  ASSERT_TRUE(LoadSetupFile({loaded, lock, store}));
  EXPECT_EQ(FieldText(loaded.proxyPassword), "from-file");
  ASSERT_TRUE(SaveSetupFile({loaded, lock, store}));
  EXPECT_EQ(KeychainStore().Read(), "from-file");
  EXPECT_EQ(ReadBytes(dir.File("setup.dat")).find("from-file"), std::string::npos);
}

TEST_F(WorkingKeyring, AnEmptyPasswordRemovesIt) {
  ASSERT_TRUE(store.Write(kPassword));
  ApplySetupDefaults(setup);
  ASSERT_TRUE(SaveSetupFile(access));
  EXPECT_EQ(KeychainStore().Read(), "");
  EXPECT_TRUE(store.Remove());  // nothing left to remove is no failure
}

// Without a keyring the settings work as before; only the password is not kept.
using NoKeyring = KeyringFixture;

TEST_F(NoKeyring, ReadsNothingAndKeepsNothing) {
  EXPECT_FALSE(store.Write(kPassword));
  EXPECT_EQ(store.Read(), "");
  EXPECT_EQ(KeychainStore().Read(), "");
}

TEST_F(NoKeyring, SettingsStillLoadAndSave) {
  ASSERT_TRUE(LoadSettingsAtStartup(access));
  EXPECT_EQ(FieldText(setup.checkerUrl), kDefaultCheckerUrl);
  StoreField(setup.proxyPassword, kPassword);
  EXPECT_TRUE(SaveSetupFile(access));
  EXPECT_EQ(FieldText(setup.proxyPassword), kPassword);  // kept for this run
  SSetupData loaded{};
  ASSERT_TRUE(LoadSetupFile({loaded, lock, store}));
  EXPECT_EQ(FieldText(loaded.proxyPassword), "");
  EXPECT_EQ(+loaded.interval, kDefaultInterval);
}

}  // namespace
