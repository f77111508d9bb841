/*
 * Moves the settings between the shared record and setup.dat, which holds the struct's raw bytes.
 * The proxy password is kept apart: saving blanks it in the file's copy and hands it to the
 * password store, and loading fills the blank from there. Both work on a local copy and hold the
 * lock just while copying to or from the shared record.
 */
#include "settings/setup_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "app/atomic_file.h"
#include "text/fixed_text.h"

namespace {

bool ReadRecord(const std::string& path, SSetupData& record) {
  const int fd = OpenRegularFile(path);
  if (fd < 0) return false;
  struct stat status {};
  // A shorter or longer file is refused, since its bytes could not be laid over the struct.
  const bool read_whole = fstat(fd, &status) == 0 && status.st_size == sizeof record &&
                          read(fd, &record, sizeof record) == sizeof record;
  close(fd);
  return read_whole;
}

}  // namespace

bool LoadSetupFile(const SetupAccess& access) {
  SSetupData record{};
  if (!ReadRecord(InCurrentDirectory("setup.dat"), record)) return false;
  // A password found in the file itself wins over the stored one; the next save moves it to the
  // store.
  if (record.proxyPassword[0] == '\0') {
    StoreField(record.proxyPassword, access.passwords.Read());
  }
  // Reached after the slow reads, so nobody waits on them for the lock; a failed read leaves the
  // shared record as it was.
  std::lock_guard lock(access.lock);
  access.setup = record;
  return true;
}

bool SaveSetupFile(const SetupAccess& access) {
  SSetupData record;
  {
    std::lock_guard lock(access.lock);
    record = access.setup;
  }
  // Must be taken before the field is zeroed.
  const std::string password = FieldText(record.proxyPassword);
  std::memset(record.proxyPassword, 0, sizeof record.proxyPassword);
  const bool saved =
      WriteFileAtomically(InCurrentDirectory("setup.dat"),
                          std::string_view(reinterpret_cast<const char*>(&record), sizeof record));
  // Without the removal, the next load would bring the old password back.
  if (password.empty()) {
    access.passwords.Remove();
  } else {
    access.passwords.Write(password);
  }
  return saved;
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

// False means that the defaults are in effect but setup.dat could not be written.
bool LoadSettingsAtStartup(const SetupAccess& access) {
  if (LoadSetupFile(access)) return true;
  KeepUnreadableFile(InCurrentDirectory("setup.dat"));
  ApplySetupDefaults(access.setup);
  return SaveSetupFile(access);
}
