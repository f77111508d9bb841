/*
 * Writes a setup.dat that points at a checker. WriteSetupFolder enters the folder, loads the
 * existing record or falls back to the defaults, overwrites the checker's addresses and names,
 * then saves. The record code wants a password store, so it gets an empty one.
 */
#include "checker/protocol/server_setup.h"

#include <stdexcept>

#include "records/setup_file.h"
#include "text/fixed_text.h"

namespace {

// A folder set up for a checker keeps no proxy password, so there is nothing to store.
class NoPasswords final : public PasswordStore {
 public:
  void Read(ReadDone done) override { done(StoredPassword::kAbsent, {}); }
  void Write(const std::string&, ChangeDone done) override { done({}); }
  void Remove(ChangeDone done) override { done({}); }
};

}  // namespace

// The old path is taken before the move. The current directory belongs to the whole process, so
// other threads' relative paths shift too.
InFolder::InFolder(const std::string& folder) : previous_(std::filesystem::current_path()) {
  std::filesystem::create_directories(folder);
  std::filesystem::current_path(folder);
}

InFolder::~InFolder() {
  std::error_code ignored;
  // The error_code overload keeps a failed return from throwing out of a destructor.
  std::filesystem::current_path(previous_, ignored);
}

void PointAtChecker(SSetupData& setup, const std::string& baseUrl, const ServedChecker& checker) {
  StoreField(setup.checkerUrl, baseUrl + checker.checkerPath);
  StoreField(setup.checkerPostVar, checker.postVar);
  StoreField(setup.nameKey, checker.nameKey);
  StoreField(setup.repliesKey, checker.repliesKey);
  StoreField(setup.forumUrl, baseUrl + checker.forumPath);
  StoreField(setup.topicVar, checker.topicVar);
  StoreField(setup.forumVar, checker.forumVar);
  StoreField(setup.startVar, checker.startVar);
  StoreField(setup.sessionVar, checker.sessionVar);
}

void SaveSetupHere(SSetupData& setup) {
  NoPasswords passwords;
  if (!SaveSetupFile({setup, passwords})) {
    throw std::runtime_error("cannot write setup.dat in " +
                             std::filesystem::current_path().string());
  }
}

void WriteSetupFolder(const std::string& folder, const std::string& baseUrl,
                      const ServedChecker& checker) {
  // The load and the save are given no path, so this must come before both.
  InFolder inFolder(folder);
  SSetupData setup{};
  NoPasswords passwords;
  if (!LoadSetupFile({setup, passwords})) ApplySetupDefaults(setup);
  PointAtChecker(setup, baseUrl, checker);
  SaveSetupHere(setup);
}
