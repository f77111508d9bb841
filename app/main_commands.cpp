#include "app/main_commands.h"

#include <QEventLoop>
#include <QWidget>
#include <algorithm>
#include <exception>
#include <thread>

#include "desktop/desktop_calls.h"
#include "dialogs/Postid_unit.h"
#include "listener/checker_request.h"
#include "settings/Setup_unit.h"
#include "text/day_count.h"
#include "text/fixed_text.h"

MainCommands::MainCommands(QWidget& window, QList<QWidget*> busy, WatchState& watch,
                           PostListView& list, StatusNotes& notes, const SetupAccess& setupAccess,
                           std::function<void()> wakeListener)
    : window(window),
      busy(std::move(busy)),
      watch(watch),
      list(list),
      notes(notes),
      setupAccess(setupAccess),
      wakeListener(std::move(wakeListener)) {
  Http.SetStopCheck([this] { return stopped.load(); });
}

MainCommands::~MainCommands() = default;

void MainCommands::Stop() {
  stopped = true;
  Http.Wake();
}

bool MainCommands::SaveSettingsAgain() {
  return !SetupWnd || SetupWnd->SaveAgain();
}

TPostIdWnd& MainCommands::AddDialog() {
  if (!PostIdWnd) PostIdWnd = std::make_unique<TPostIdWnd>(&window);
  return *PostIdWnd;
}

TSetupWnd& MainCommands::SettingsWindow() {
  if (!SetupWnd) {
    SetupWnd = std::make_unique<TSetupWnd>(setupAccess, &window);
    connect(SetupWnd.get(), &TSetupWnd::StoreFailed, this, [this](const QString& message) {
      notes.Show(StatusNotes::Topic::kPasswordStore, message);
    });
    connect(SetupWnd.get(), &TSetupWnd::SaveFailed, this, &MainCommands::SettingsSaveFailed);
    connect(SetupWnd.get(), &TSetupWnd::Saved, this, &MainCommands::SettingsSaved);
  }
  return *SetupWnd;
}

WatchedPost* MainCommands::SelectedPost() {
  return list.Selected(watch.PostsLock, watch.Posts);
}

std::string MainCommands::GetAside(const std::string& url) {
  std::string body;
  std::exception_ptr error;
  QEventLoop loop;
  std::thread request([&] {
    try {
      body = Http.Get(url);
    } catch (...) {
      error = std::current_exception();
    }
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  // The window paints and the tray's "Выход" works meanwhile; the commands wait.
  for (QWidget* widget : busy) widget->setEnabled(false);
  loop.exec();
  request.join();
  for (QWidget* widget : busy) widget->setEnabled(true);
  if (error) std::rethrow_exception(error);
  return body;
}

// After every dialog, message and request below the program may be exiting: then nothing is
// added, removed or shown.
void MainCommands::BitBtn1Click() {
  TPostIdWnd& dialog = AddDialog();
  if (!dialog.Execute() || !Running()) return;
  auto post = std::make_unique<WatchedPost>();
  SPostInfo& info = post->info;
  info.forumId = dialog.forumId;
  info.postId = static_cast<uint32_t>(dialog.postId);
  const QString missing = QStringLiteral("Пост с ID=%1 не существует!").arg(dialog.postId);
  bool watched;
  {
    std::lock_guard lock(watch.PostsLock);
    watched = WatchesTopic(watch.Posts, info.postId);
  }
  if (watched) {
    ShowError(QStringLiteral("Этот пост уже занесён в список слежения!"));
    return;
  }
  auto ask = [&](CheckerQuestion question) -> std::optional<std::string> {
    std::string request;
    {
      std::lock_guard lock(watch.PostsLock);
      request = BuildCheckerRequest(watch.Setup, info.postId, question);
      Http.SetProxy(ProxyFromSetup(watch.Setup));
    }
    try {
      return GetAside(request);
    } catch (const HttpError&) {
      if (Running()) ShowError(QStringLiteral("Невозможно подключиться к сайту форума!"));
      return std::nullopt;
    }
  };
  const std::optional<std::string> titleAnswer = ask(CheckerQuestion::kTitle);
  if (!titleAnswer || !Running()) return;
  const std::optional<std::string> title = ReadTitleAnswer(*titleAnswer);
  if (!title) return ShowError(missing);
  StoreField(info.name, *title);
  const std::optional<std::string> countAnswer = ask(CheckerQuestion::kReplies);
  if (!countAnswer || !Running()) return;
  info.replies = ReadCountAnswer(*countAnswer);
  if (info.replies == -1) return ShowError(missing);
  StoreField(info.session, TrimBlanks(dialog.session));
  info.lastRequest = NowAsDayCount();
  list.Add(*post);
  {
    std::lock_guard lock(watch.PostsLock);
    watch.Posts.push_back(std::move(post));
  }
  emit SaveWanted();
}

void MainCommands::BitBtn2Click() {
  const WatchedPost* selected = SelectedPost();
  if (!selected) return;
  const PostSerial serial = selected->serial;
  if (ShowMessage(QStringLiteral("Вы уверены, что хотите перестать следить за этим постом?"),
                  QStringLiteral("Запрос"), QMessageBox::Question,
                  QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes ||
      !Running()) {
    return;
  }
  std::unique_ptr<WatchedPost> removed;
  {
    std::lock_guard lock(watch.PostsLock);
    const auto found =
        std::find_if(watch.Posts.begin(), watch.Posts.end(),
                     [serial](const auto& post) { return post && post->serial == serial; });
    if (found == watch.Posts.end()) return;
    removed = std::move(*found);
    watch.Posts.erase(found);
  }
  list.Remove(*removed);
}

void MainCommands::BitBtn3Click() {
  SettingsWindow().EditSettings();
  wakeListener();  // a new interval counts from the pass that has ended
}

void MainCommands::BitBtn4Click() {
  {
    std::lock_guard lock(watch.PostsLock);
    watch.CheckNow = true;
  }
  wakeListener();
}

void MainCommands::ChangeOwnExpected(bool reset) {
  WatchedPost* post = SelectedPost();
  if (!post) return;
  std::lock_guard lock(watch.PostsLock);
  if (post->info.replies == -1) return;
  post->info.ownExpected = reset ? 0 : static_cast<uint8_t>(post->info.ownExpected + 1);
  list.RefreshOwnExpected(*post);
}

void MainCommands::BitBtn5Click() {
  ChangeOwnExpected(false);
}

void MainCommands::Button1Click() {
  ChangeOwnExpected(true);
}

void MainCommands::BitBtn6Click() {
  WatchedPost* post = SelectedPost();
  if (!post) return;
  {
    std::lock_guard lock(watch.PostsLock);
    if (post->info.replies == -1) return;
  }
  MarkSeen(post);
}

void MainCommands::ListView1DblClick() {
  WatchedPost* post = SelectedPost();
  if (!post) return;
  std::string url;
  {
    std::lock_guard lock(watch.PostsLock);
    const std::optional<int32_t> start = StartFromList(post->info);
    if (!start) return;
    url = BuildTopicAddress(watch.Setup, post->info, *start);
  }
  MarkSeen(post);
  if (!url.empty()) OpenAddress(url);
}

void MainCommands::N2Click() {
  const QStringList lines = {
      QStringLiteral("Темоскоп v.0.42"),
      QStringLiteral("Сделано разработчиками Темоскопа, 2026"),
      QStringLiteral("Все права защищены"),
      QString(),
      QStringLiteral("Специально для посетителей форума"),
      QStringLiteral("forum.example.org"),
  };
  ShowMessage(lines.join(QLatin1Char('\n')), QStringLiteral("О программе"),
              QMessageBox::Information);
}

void MainCommands::PostViewed(PostSerial serial) {
  WatchedPost* post;
  {
    std::lock_guard lock(watch.PostsLock);
    post = FindPost(watch.Posts, serial);  // the user may have removed it meanwhile
  }
  MarkSeen(post);
}

void MainCommands::MarkSeen(WatchedPost* post) {
  if (post) {
    {
      std::lock_guard lock(watch.PostsLock);
      post->info.unviewed = 0;
    }
    list.ShowSign(*post, false);
  }
  // Also when the post was removed meanwhile: the tray and the file may still count its news.
  emit NewsChanged();
  emit SaveWanted();
}
