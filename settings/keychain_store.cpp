#include "settings/keychain_store.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>
#include <QTimer>
#include <functional>

#include "text/cp1251.h"

namespace {

const QString kService = QStringLiteral("Temoscope");
const QString kKey = QStringLiteral("proxyPassword");

// Runs the job to completion in a local event loop and gives its error; OtherError when it ran
// out of time or an earlier job is still stalled. Only timers and queued calls are served
// meanwhile, so no window takes input while the keyring answers. The job deletes itself once it
// has finished, also when that happens after the time limit.
QKeychain::Error Run(QKeychain::Job* job, QPointer<QKeychain::Job>& stalled,
                     const std::function<void()>& on_success) {
  job->setKey(kKey);
  job->setInsecureFallback(false);
  job->setAutoDelete(true);
  if (stalled) {
    delete job;
    return QKeychain::OtherError;
  }
  bool finished = false;
  QKeychain::Error error = QKeychain::OtherError;
  QEventLoop loop;
  // The loop is the context: a job that finishes after the limit calls nothing here.
  QObject::connect(job, &QKeychain::Job::finished, &loop, [&] {
    finished = true;
    error = job->error();
    if (error == QKeychain::NoError && on_success) on_success();
    loop.quit();
  });
  QTimer::singleShot(KeychainStore::kJobTimeLimit, &loop, &QEventLoop::quit);
  job->start();
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  if (!finished) stalled = job;
  return error;
}

}  // namespace

std::string KeychainStore::Read() {
  auto* job = new QKeychain::ReadPasswordJob(kService);
  std::string password;
  Run(job, stalled_, [&password, job] { password = Utf8ToCp1251(job->textData().toStdString()); });
  return password;
}

bool KeychainStore::Write(const std::string& password) {
  auto* job = new QKeychain::WritePasswordJob(kService);
  job->setTextData(QString::fromStdString(Cp1251ToUtf8(password)));
  return Run(job, stalled_, {}) == QKeychain::NoError;
}

bool KeychainStore::Remove() {
  const QKeychain::Error error = Run(new QKeychain::DeletePasswordJob(kService), stalled_, {});
  // Removing a password that is not there leaves the keyring as wanted.
  return error == QKeychain::NoError || error == QKeychain::EntryNotFound;
}
