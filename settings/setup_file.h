#pragma once
// setup.dat in the current directory: one raw SSetupData record.
#include <mutex>

#include "settings/password_store.h"
#include "settings/setup_data.h"

inline constexpr char kDefaultCheckerUrl[] = "http://forum.example.org/forums/post_test.php";
inline constexpr char kDefaultForumUrl[] = "http://forum.example.org/forums/index.php";
inline constexpr int32_t kDefaultInterval = 300;

// Everything the settings file operations touch: the record, its lock, and the password store.
struct SetupAccess {
  SSetupData& setup;
  std::mutex& lock;
  PasswordStore& passwords;
};

// Reads the file over the record; on failure the record is unchanged. An empty password field
// is filled from the credential store.
bool LoadSetupFile(const SetupAccess& access);
// Writes the record with the password field zeroed, atomically, then puts the password in the
// credential store (an empty one removes it).
bool SaveSetupFile(const SetupAccess& access);
void ApplySetupDefaults(SSetupData& setup);
// The file, or the defaults written at once. False when even the defaults cannot be written;
// an unreadable file is kept as setup.dat.bad first.
bool LoadSettingsAtStartup(const SetupAccess& access);
