#pragma once
// The proxy password in the user's keyring (Secret Service on Linux), through QtKeychain.
#include <QObject>
#include <chrono>

#include "records/password_store.h"

class QEventLoop;
namespace QKeychain {
class Job;
}

// Passwords cross this interface as Windows-1251 bytes, like the record's field; the keyring
// holds them as Unicode text. Each program folder has an entry of its own, named after the
// folder's canonical path; the one entry that older builds kept for every folder is taken over by
// the first folder that finds none of its own.
class KeychainStore final : public PasswordStore {
 public:
  // How long the end of the program waits for a password still being saved.
  static constexpr std::chrono::milliseconds kExitWait{1000};

  KeychainStore() = default;
  ~KeychainStore() override;
  KeychainStore(const KeychainStore&) = delete;
  KeychainStore& operator=(const KeychainStore&) = delete;

  void Read(ReadDone done) override;
  void Write(const std::string& password, ChangeDone done) override;
  void Remove(ChangeDone done) override;

 private:
  void Start(QKeychain::Job* job, const QString& key,
             std::function<void(const QKeychain::Job&)> finished);
  void WriteEntry(const QString& key, const std::string& password, ChangeDone done);
  void ChangeEntry(QKeychain::Job* job, const QString& key, ChangeDone done);
  void TellAbsence(const ReadDone& done);
  void TakeOver(const QString& key, const std::string& password);

  // The context of every answer: none arrives once the store is gone.
  QObject answers_;
  int changesPending_ = 0;
  QEventLoop* exitLoop_ = nullptr;
  // Writes and removals asked for so far: a take-over never overwrites a newer password.
  int changesAsked_ = 0;
};
