// The commands of the main window's buttons, menus and list.
#include <QEventLoop>
#include <algorithm>
#include <exception>
#include <thread>

#include "app/Main.h"
#include "app/post_row.h"
#include "app/post_row_text.h"
#include "desktop/desktop_calls.h"
#include "dialogs/Postid_unit.h"
#include "listener/Listener_thread_unit.h"
#include "listener/checker_request.h"
#include "settings/Setup_unit.h"
#include "text/cp1251_qt.h"
#include "text/day_count.h"
#include "text/fixed_text.h"
#include "ui_Main.h"

void TmainWnd::ConnectCommands() {
  // Once the exit has begun no command runs, even before the window has gone.
  const auto command = [this](void (TmainWnd::*handler)()) {
    return [this, handler] {
      if (Running()) (this->*handler)();
    };
  };
  connect(ui->BitBtn1, &QPushButton::clicked, this, command(&TmainWnd::BitBtn1Click));
  connect(ui->BitBtn2, &QPushButton::clicked, this, command(&TmainWnd::BitBtn2Click));
  connect(ui->BitBtn3, &QPushButton::clicked, this, command(&TmainWnd::BitBtn3Click));
  connect(ui->N3, &QAction::triggered, this, command(&TmainWnd::BitBtn3Click));
  connect(ui->BitBtn4, &QPushButton::clicked, this, command(&TmainWnd::BitBtn4Click));
  connect(ui->BitBtn5, &QPushButton::clicked, this, command(&TmainWnd::BitBtn5Click));
  connect(ui->Button1, &QPushButton::clicked, this, command(&TmainWnd::Button1Click));
  connect(ui->BitBtn6, &QPushButton::clicked, this, command(&TmainWnd::BitBtn6Click));
  connect(ui->N2, &QAction::triggered, this, command(&TmainWnd::N2Click));
  // A double click anywhere on the list opens the selected post, also below the last row.
  ui->ListView1->viewport()->installEventFilter(this);
}

WatchedPost* TmainWnd::SelectedPost() {
  const QList<QTreeWidgetItem*> selected = ui->ListView1->selectedItems();
  if (selected.isEmpty()) return nullptr;
  const PostSerial serial = static_cast<PostRow*>(selected.front())->Serial();
  std::lock_guard lock(watch.PostsLock);
  return FindPost(watch.Posts, serial);
}

std::string TmainWnd::GetAside(const std::string& url) {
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
  ui->centralwidget->setEnabled(false);
  ui->MainMenu1->setEnabled(false);
  loop.exec();
  request.join();
  ui->centralwidget->setEnabled(true);
  ui->MainMenu1->setEnabled(true);
  if (error) std::rethrow_exception(error);
  return body;
}

// After every dialog, message and request below the program may be exiting: then nothing is
// added, removed or shown.
void TmainWnd::BitBtn1Click() {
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
  AddPostRow(*post);
  {
    std::lock_guard lock(watch.PostsLock);
    watch.Posts.push_back(std::move(post));
  }
  SavePosts();
}

void TmainWnd::BitBtn2Click() {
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
  delete removed->item;
  // The list would select the next row by itself: a second press would remove a topic the user
  // never chose.
  ui->ListView1->setCurrentItem(nullptr);
  ui->ListView1->clearSelection();
}

void TmainWnd::BitBtn3Click() {
  SettingsWindow().EditSettings();
  if (Listener) Listener->Wake();  // a new interval counts from the pass that has ended
}

void TmainWnd::BitBtn4Click() {
  {
    std::lock_guard lock(watch.PostsLock);
    watch.CheckNow = true;
  }
  Listener->Wake();
}

void TmainWnd::ChangeOwnExpected(bool reset) {
  WatchedPost* post = SelectedPost();
  if (!post) return;
  std::lock_guard lock(watch.PostsLock);
  if (post->info.replies == -1) return;
  post->info.ownExpected = reset ? 0 : static_cast<uint8_t>(post->info.ownExpected + 1);
  if (post->item) {
    post->item->setText(kColumnOwnExpected,
                        Cp1251ToQString(PostColumnText(post->info, kColumnOwnExpected)));
  }
}

void TmainWnd::BitBtn5Click() {
  ChangeOwnExpected(false);
}

void TmainWnd::Button1Click() {
  ChangeOwnExpected(true);
}

void TmainWnd::BitBtn6Click() {
  WatchedPost* post = SelectedPost();
  if (!post) return;
  {
    std::lock_guard lock(watch.PostsLock);
    if (post->info.replies == -1) return;
  }
  MarkSeen(post);
}

void TmainWnd::ListView1DblClick() {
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

void TmainWnd::N2Click() {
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
