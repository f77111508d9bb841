/*
 * Passes snapshots of the posts to a writer and turns its results into a status note and a retry.
 * SavePosts hands over a snapshot, the writer's callback queues Written, and ShowResult either
 * clears the note or starts the timer that leads back to SavePosts. SaveAtExit destroys the writer
 * and then saves directly, so a null writer means that the final saves have begun.
 */
#include "app/file_saves.h"

#include <utility>

#include "desktop/desktop_calls.h"
#include "records/posts_file.h"

FileSaves::FileSaves(const PostList& posts, StatusNotes& notes,
                     std::function<bool()> saveSettingsAgain)
    : posts(posts), notes(notes), saveSettingsAgain(std::move(saveSettingsAgain)) {
  retry.setSingleShot(true);
  retry.setInterval(60 * 1000);
  connect(&retry, &QTimer::timeout, this, &FileSaves::SavePosts);
  // Queued, so that Written runs on this object's own thread, the one where the timer may be
  // started and stopped.
  writer = std::make_unique<PostsWriter>(
      [this] { QMetaObject::invokeMethod(this, &FileSaves::Written, Qt::QueuedConnection); });
}

FileSaves::~FileSaves() = default;

void FileSaves::SavePosts() {
  if (!writer) return;
  writer->Request(PostsSnapshot(posts, writer->SpareBuffer()));
}

void FileSaves::WaitForSaves() {
  if (!writer) return;
  if (const auto result = writer->Flush()) ShowResult(*result);
}

void FileSaves::Written() {
  if (!writer) return;  // the exit has saved since
  if (const auto result = writer->TakeResult()) ShowResult(*result);
}

// A failure is told in the status bar and tried again.
void FileSaves::ShowResult(const PostsWriteResult& result) {
  if (result.code != kPostsCannotOpen) {
    notes.Clear(StatusNotes::Topic::kPostsSave);
    retry.stop();
  } else {
    notes.Show(StatusNotes::Topic::kPostsSave,
               QStringLiteral("Список постов не сохранён (%1); новая попытка через минуту")
                   .arg(QString::fromLocal8Bit(result.why)));
    // Starting a running timer begins its minute anew, so the next try comes a minute after the
    // latest failure.
    if (!stopped) retry.start();
  }
}

void FileSaves::SettingsSaveFailed(const QString& message) {
  notes.Show(StatusNotes::Topic::kSettingsSave, message);
}

void FileSaves::SettingsSaved() {
  notes.Clear(StatusNotes::Topic::kSettingsSave);
}

void FileSaves::Stop() {
  stopped = true;
  retry.stop();
}

bool FileSaves::SaveAtExit(const std::function<bool()>& mayAsk) {
  Stop();
  writer.reset();  // its last write lands before the final one, never after it
  while (!SaveLast()) {
    // `mayAsk` comes first: when it refuses, the loop ends without a message.
    if (!mayAsk() || ShowMessage(QStringLiteral("Ошибка записи на диск"), QStringLiteral("Ошибка"),
                                 QMessageBox::Critical,
                                 QMessageBox::Retry | QMessageBox::Cancel) != QMessageBox::Retry) {
      return false;
    }
  }
  return true;
}

bool FileSaves::SaveLast() {
  // Both saves run before their results are joined, so a failed posts.dat does not keep setup.dat
  // from its try.
  const bool postsSaved = ::SavePosts(posts) != kPostsCannotOpen;
  const bool settingsSaved = saveSettingsAgain();
  return postsSaved && settingsSaved;
}
