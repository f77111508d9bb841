#pragma once
// setup.dat in the current directory: one raw SSetupData record.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "records/password_store.h"
#include "records/setup_data.h"

inline constexpr char kDefaultCheckerUrl[] = "http://forum.example.org/forums/post_test.php";
inline constexpr char kDefaultForumUrl[] = "http://forum.example.org/forums/index.php";
inline constexpr int32_t kDefaultInterval = 300;

// How the password in the record stands to the one in the credential store. Main thread only.
struct PasswordState {
  // The store was asked and has not told (still answering, or unreachable): the record may lack
  // the stored password, so saving leaves the store alone.
  bool unknown = false;
  // The record holds a password the store has not taken yet (typed, or found in the file): the
  // store's answers must not replace it, and each save offers it to the store again.
  bool changed = false;
  bool reading = false;
  // Counts the changes, so that an answer to an older question is dropped.
  uint64_t generation = 0;
  // Told when the store would not take a saved password; the record keeps it for the run.
  std::function<void(const std::string& error)> onStoreFailed;
};

// Everything the settings file operations touch: the record and the password store, both on one
// thread; whoever else needs the settings is handed a copy when `changed` tells.
// Copies share the password state; store answers that come after the last copy is gone are
// dropped, so none of them reaches a record that no longer exists.
struct SetupAccess {
  SSetupData& setup;
  PasswordStore& passwords;
  // Told whenever the record has changed: read from the file, filled in by the store, edited.
  std::function<void()> changed = nullptr;
  std::shared_ptr<PasswordState> password = std::make_shared<PasswordState>();
};

// When the credential store is asked for the password.
enum class StoreQuestion {
  kNow,
  // Only when a proxy login needs it: asking loads the store's libraries, which a program without
  // a proxy never needs. Until asked, saves leave the store alone.
  kWhenLoginSet,
};

// Reads the file over the record; on failure the record is unchanged. An empty password field
// keeps the password known in this run and asks the credential store, whose answer reaches the
// record when it comes, unless the password was changed meanwhile.
bool LoadSetupFile(const SetupAccess& access, StoreQuestion question = StoreQuestion::kNow);
// Writes the record with the password field zeroed, atomically, then puts the password in the
// credential store (an empty one removes it), unless the store's password is unknown. When the
// file cannot be written, `error` (if given) says why.
bool SaveSetupFile(const SetupAccess& access, std::string* error = nullptr);
// The record's password was replaced by the user: it is in effect, and goes to the store at the
// next save.
void MarkPasswordChanged(PasswordState& state);
void ApplySetupDefaults(SSetupData& setup);
// The file, or the defaults written at once. False when even the defaults cannot be written
// (`error`, if given, says why); an unreadable file is kept as setup.dat.bad first. The store is
// asked only for a proxy login; the settings window asks when it opens.
bool LoadSettingsAtStartup(const SetupAccess& access, std::string* error = nullptr);
