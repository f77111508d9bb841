#pragma once
// The proxy password in the user's keyring (Secret Service on Linux), through QtKeychain.
#include <QPointer>
#include <chrono>

#include "settings/password_store.h"

namespace QKeychain {
class Job;
}

// Passwords cross this interface as Windows-1251 bytes, like the record's field; the keyring
// holds them as Unicode text. Each call waits on the calling thread for its answer.
class KeychainStore final : public PasswordStore {
 public:
  // How long one keyring call may keep the caller waiting. A keyring that asks the user to
  // create or unlock it answers only when the user does; past this limit the call fails.
  static constexpr std::chrono::milliseconds kJobTimeLimit{20000};

  std::string Read() override;
  bool Write(const std::string& password) override;
  bool Remove() override;

 private:
  // A call that ran out of time, still waiting for the keyring. QtKeychain runs its calls one
  // after another, so every later call would wait out the limit too: they fail at once instead.
  QPointer<QKeychain::Job> stalled_;
};
