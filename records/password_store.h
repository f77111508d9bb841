#pragma once
// The user's credential store, holding the proxy password of this program folder. Kept behind
// three calls so that the settings code can be tested with a store in memory.
#include <functional>
#include <string>

// What a read found. A store that cannot be reached (no store, locked, refused) is not one
// without a password: nothing may then replace or remove what it holds.
enum class StoredPassword { kFound, kAbsent, kUnreachable };

// Calls answer later, on the calling thread, once the store has answered; a store waiting for
// the user to unlock it may take long. Answers are never given after the store is destroyed.
class PasswordStore {
 public:
  using ReadDone = std::function<void(StoredPassword outcome, const std::string& password)>;
  // An empty error: done.
  using ChangeDone = std::function<void(const std::string& error)>;

  virtual ~PasswordStore() = default;
  virtual void Read(ReadDone done) = 0;
  virtual void Write(const std::string& password, ChangeDone done) = 0;
  // Removing a password that is not there is no failure.
  virtual void Remove(ChangeDone done) = 0;
};
