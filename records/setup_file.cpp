/*
 * Moves the settings between memory, setup.dat and the credential store, which alone is meant to
 * keep the password. Loading replaces the record and may ask the store, whose answer comes through
 * a callback; saving writes the file and then offers the password. The shared PasswordState links
 * these steps: its flags decide whether the store may be asked or changed, and its generation ties
 * an answer to its question.
 */
#include "records/setup_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "records/atomic_file.h"
#include "text/fixed_text.h"

namespace {

bool ReadRecord(const std::string& path, SSetupData& record) {
  const int fd = OpenRegularFile(path);
  if (fd < 0) return false;
  struct stat status {};
  // Only a file of exactly the record's size passes. A read that breaks off may leave `record`
  // half filled, so the caller passes a scratch one.
  const bool read_whole = fstat(fd, &status) == 0 && status.st_size == sizeof record &&
                          read(fd, &record, sizeof record) == sizeof record;
  close(fd);
  return read_whole;
}

// Fills the record's password from the store when it answers. The answer is dropped when the
// access is gone, or when the password was changed after the question.
void AskStore(const SetupAccess& access) {
  PasswordState& state = *access.password;
  if (state.changed || state.reading) return;
  // Both flags are raised before the call, so that an answer given from inside Read is not
  // overwritten afterwards.
  state.unknown = true;
  state.reading = true;
  access.passwords.Read(
      [weak = std::weak_ptr(access.password), setup = &access.setup, changed = access.changed,
       asked = state.generation](StoredPassword outcome, const std::string& password) {
        const auto state = weak.lock();
        if (!state) return;
        state->reading = false;
        // Asked at generation 4 and answered after a change made it 5, the old password is
        // dropped. An unreachable store leaves `unknown` set, which keeps saves away from it.
        if (outcome == StoredPassword::kUnreachable || state->generation != asked) return;
        state->unknown = false;
        StoreField(setup->proxyPassword, password);
        if (changed) changed();
      });
}

void OfferToStore(const SetupAccess& access, const std::string& password) {
  auto done = [weak = std::weak_ptr(access.password),
               offered = access.password->generation](const std::string& error) {
    const auto state = weak.lock();
    if (!state) return;
    if (error.empty()) {
      // If the password changed again after this offer, the store holds the older one, so
      // `changed` stays set for the next save.
      if (state->generation == offered) state->changed = false;
    } else if (state->onStoreFailed) {
      state->onStoreFailed(error);
    }
  };
  if (password.empty()) {
    access.passwords.Remove(done);
  } else {
    access.passwords.Write(password, done);
  }
}

}  // namespace

bool LoadSetupFile(const SetupAccess& access, StoreQuestion question) {
  SSetupData record{};
  if (!ReadRecord(InCurrentDirectory("setup.dat"), record)) return false;
  const bool passwordInFile = record.proxyPassword[0] != '\0';
  if (!passwordInFile) {
    // The whole record is replaced below, so the password known in this run is carried over first.
    std::memcpy(record.proxyPassword, access.setup.proxyPassword, sizeof record.proxyPassword);
  }
  access.setup = record;
  if (access.changed) access.changed();
  if (passwordInFile) {
    // A password found in the file counts as a fresh change: the next save hands it to the store
    // and zeroes it in the file.
    MarkPasswordChanged(*access.password);
  } else if (question == StoreQuestion::kNow || record.proxyLogin[0] != '\0') {
    AskStore(access);
  } else {
    access.password->unknown = true;
  }
  return true;
}

bool SaveSetupFile(const SetupAccess& access, std::string* error) {
  SSetupData record = access.setup;
  const std::string password = FieldText(record.proxyPassword);
  // Clears the whole array, as characters after the terminator would otherwise reach the file.
  std::memset(record.proxyPassword, 0, sizeof record.proxyPassword);
  const bool saved = WriteFileAtomically(
      InCurrentDirectory("setup.dat"),
      std::string_view(reinterpret_cast<const char*>(&record), sizeof record), error);
  // Does not depend on `saved`: the store is offered the password even when the file could not be
  // written.
  if (!access.password->unknown) OfferToStore(access, password);
  return saved;
}

void MarkPasswordChanged(PasswordState& state) {
  state.unknown = false;
  state.changed = true;
  ++state.generation;
}

void ApplySetupDefaults(SSetupData& setup) {
  setup = SSetupData{};
  StoreField(setup.checkerUrl, kDefaultCheckerUrl);
  StoreField(setup.checkerPostVar, "post_id");
  StoreField(setup.nameKey, "name");
  StoreField(setup.repliesKey, "how_many");
  StoreField(setup.forumUrl, kDefaultForumUrl);
  StoreField(setup.topicVar, "t");
  StoreField(setup.forumVar, "f");
  StoreField(setup.sessionVar, "s");
  StoreField(setup.startVar, "st");
  StoreField(setup.extraVars, "act=ST");
  setup.interval = kDefaultInterval;
}

bool LoadSettingsAtStartup(const SetupAccess& access, std::string* error) {
  if (LoadSetupFile(access, StoreQuestion::kWhenLoginSet)) return true;
  // Must come before the save below, which puts the defaults in the place of setup.dat.
  KeepUnreadableFile(InCurrentDirectory("setup.dat"));
  ApplySetupDefaults(access.setup);
  // The store was not asked: the defaults' empty password must not remove a stored one (of a
  // file that could not be read, say).
  access.password->unknown = true;
  return SaveSetupFile(access, error);
}
