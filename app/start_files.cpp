#include "app/start_files.h"

#include <string>
#include <utility>

#include "app/file_problem.h"
#include "desktop/desktop_calls.h"
#include "records/atomic_file.h"
#include "records/posts_file.h"

bool LoadFilesAtStart(const SetupAccess& setupAccess, PostListModel& posts, StatusNotes& notes) {
  // Those of a copy of the program still running are locked.
  RemoveLeftovers(InCurrentDirectory("setup.dat"));
  RemoveLeftovers(InCurrentDirectory("posts.dat"));
  std::string why;
  if (!LoadSettingsAtStartup(setupAccess, &why)) {
    // Nothing is written over a file that is not ours: the user must learn which one and why.
    ShowError(QStringLiteral("Ошибка записи на диск\n\n") +
              NotARegularFile("setup.dat").value_or(QString::fromLocal8Bit(why)));
    return false;
  }
  PostList loaded;
  const int result = LoadPosts(loaded);
  // A read that broke off keeps what it read: those posts are watched and saved as the others.
  posts.Fill(std::move(loaded));
  if (const auto problem = NotARegularFile("posts.dat"); result == kPostsCannotOpen && problem) {
    notes.Show(StatusNotes::Topic::kPostsFile,
               QStringLiteral("Список постов не прочитан: ") + *problem);
  }
  return true;
}
