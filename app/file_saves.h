#pragma once
// The saves of the program's files while it runs and at its end. posts.dat is written on a
// thread of its own after each change; a save that fails is told in the status bar and tried
// again at the next change and once a minute. setup.dat is saved by the settings window; one
// that failed is told here and tried again at the end.
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

#include "app/status_notes.h"
#include "records/posts_writer.h"
#include "records/watched_posts.h"

class FileSaves final : public QObject {
 public:
  // `saveSettingsAgain` writes setup.dat again if its last save failed; true when the file
  // holds the values.
  // `posts` outlive the saves.
  FileSaves(const PostList& posts, StatusNotes& notes, std::function<bool()> saveSettingsAgain);
  ~FileSaves() override;

  // Only the copy of the records is made here; the writer's thread writes it.
  void SavePosts();
  // Waits until the saves asked for so far are on the disk and shows how they went.
  void WaitForSaves();
  bool RetryPending() const { return retry.isActive(); }
  void SettingsSaveFailed(const QString& message);
  void SettingsSaved();
  // The exit has begun: a failed save is no longer tried again on the timer.
  void Stop();
  // The last saves, once nothing changes the records any more: posts.dat, and setup.dat if its
  // last save failed. When one fails and `mayAsk` allows, the user may have them tried again.
  // True when both files hold what they should.
  bool SaveAtExit(const std::function<bool()>& mayAsk);

 private:
  bool SaveLast();
  void Written();
  void ShowResult(const PostsWriteResult& result);

  const PostList& posts;
  StatusNotes& notes;
  const std::function<bool()> saveSettingsAgain;
  std::unique_ptr<PostsWriter> writer;  // until the last save at exit
  QTimer retry{this};
  bool stopped = false;
};
