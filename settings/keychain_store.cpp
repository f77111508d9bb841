#include "settings/keychain_store.h"

#include <qt6keychain/keychain.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDir>
#include <QEventLoop>
#include <QTimer>

#include "text/cp1251_qt.h"

namespace {

const QString kService = QStringLiteral("Temoscope");
// The entry of older builds, shared by every folder.
const QString kSharedKey = QStringLiteral("proxyPassword");

// The program keeps its files in the current directory, so that is the folder the entry is for.
QString FolderKey() {
  return kSharedKey + ':' + QDir::current().canonicalPath();
}

StoredPassword Outcome(const QKeychain::Job& job) {
  switch (job.error()) {
    case QKeychain::NoError:
      return StoredPassword::kFound;
    case QKeychain::EntryNotFound:
      return StoredPassword::kAbsent;
    default:
      return StoredPassword::kUnreachable;
  }
}

std::string Password(const QKeychain::Job& job) {
  const auto& read = static_cast<const QKeychain::ReadPasswordJob&>(job);
  return QStringToCp1251(read.textData());
}

}  // namespace

// A password saved just before the end is usually a moment from the keyring; one that waits for
// an unlock prompt is given up, and the keyring keeps what it had.
KeychainStore::~KeychainStore() {
  if (changesPending_ == 0 || !QCoreApplication::instance()) return;
  QEventLoop loop;
  exitLoop_ = &loop;
  QTimer::singleShot(kExitWait, &loop, &QEventLoop::quit);
  loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void KeychainStore::Start(QKeychain::Job* job, const QString& key,
                          std::function<void(const QKeychain::Job&)> finished) {
  job->setKey(key);
  job->setInsecureFallback(false);
  job->setAutoDelete(true);
  QObject::connect(job, &QKeychain::Job::finished, &answers_,
                   [finished = std::move(finished)](QKeychain::Job* job) { finished(*job); });
  job->start();
}

void KeychainStore::Read(ReadDone done) {
  const QString key = FolderKey();
  Start(new QKeychain::ReadPasswordJob(kService), key,
        [this, key, done](const QKeychain::Job& job) {
          if (Outcome(job) != StoredPassword::kAbsent) return done(Outcome(job), Password(job));
          Start(new QKeychain::ReadPasswordJob(kService), kSharedKey,
                [this, key, done, asked = changesAsked_](const QKeychain::Job& shared) {
                  const StoredPassword outcome = Outcome(shared);
                  if (outcome == StoredPassword::kAbsent) return TellAbsence(done);
                  if (outcome == StoredPassword::kFound && asked == changesAsked_) {
                    TakeOver(key, Password(shared));
                  }
                  done(outcome, Password(shared));
                });
        });
}

// A locked keyring answers "not found" for the entries it holds: absence counts only when the
// keyring is open.
void KeychainStore::TellAbsence(const ReadDone& done) {
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.secrets"),
      QStringLiteral("/org/freedesktop/secrets/aliases/default"),
      QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
  call << QStringLiteral("org.freedesktop.Secret.Collection") << QStringLiteral("Locked");
  auto* watcher =
      new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), &answers_);
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &answers_,
                   [done](QDBusPendingCallWatcher* watcher) {
                     watcher->deleteLater();
                     // No default keyring yet: nothing was ever stored in it.
                     const QDBusPendingReply<QDBusVariant> reply = *watcher;
                     const bool locked = !reply.isError() && reply.value().variant().toBool();
                     done(locked ? StoredPassword::kUnreachable : StoredPassword::kAbsent, {});
                   });
}

// The shared entry becomes this folder's, and is removed only once the folder's own is written.
void KeychainStore::TakeOver(const QString& key, const std::string& password) {
  WriteEntry(key, password, [this](const std::string& error) {
    if (error.empty()) ChangeEntry(new QKeychain::DeletePasswordJob(kService), kSharedKey, {});
  });
}

void KeychainStore::Write(const std::string& password, ChangeDone done) {
  ++changesAsked_;
  WriteEntry(FolderKey(), password, std::move(done));
}

void KeychainStore::Remove(ChangeDone done) {
  ++changesAsked_;
  ChangeEntry(new QKeychain::DeletePasswordJob(kService), FolderKey(), std::move(done));
}

void KeychainStore::WriteEntry(const QString& key, const std::string& password, ChangeDone done) {
  auto* job = new QKeychain::WritePasswordJob(kService);
  job->setTextData(Cp1251ToQString(password));
  ChangeEntry(job, key, std::move(done));
}

void KeychainStore::ChangeEntry(QKeychain::Job* job, const QString& key, ChangeDone done) {
  ++changesPending_;
  Start(job, key, [this, done = std::move(done)](const QKeychain::Job& job) {
    --changesPending_;
    // Removing a password that is not there leaves the keyring as wanted.
    const bool changed =
        job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound;
    if (done) done(changed ? std::string() : job.errorString().toStdString());
    if (changesPending_ == 0 && exitLoop_) exitLoop_->quit();
  });
}
