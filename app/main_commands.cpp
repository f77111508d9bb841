/*
 * Carries out the window's commands on the list's model. Most finish within one call; adding a
 * post runs over several events, with its unfinished record in `adding`. The dialog gives a topic
 * number or an address, an address is resolved to a number first, and the checker is then asked
 * for the title and after it for the reply count. Only a complete record reaches the model, and
 * every way out of the questions while the program runs goes through EndAdd.
 */
#include "app/main_commands.h"

#include <QWidget>

#include "desktop/desktop_calls.h"
#include "dialogs/Postid_unit.h"
#include "listener/checker_request.h"
#include "settings/Setup_unit.h"
#include "text/day_count.h"
#include "text/fixed_text.h"

MainCommands::MainCommands(QWidget& window, QList<QWidget*> busy, PostListModel& posts,
                           PostListView& list, StatusNotes& notes, const SetupAccess& setupAccess,
                           std::function<void()> checkNow)
    : window(window),
      busy(std::move(busy)),
      posts(posts),
      list(list),
      notes(notes),
      setupAccess(setupAccess),
      checkNow(std::move(checkNow)) {
  connect(&Http, &CheckerClient::Answered, this, &MainCommands::NewPostAnswered);
  connect(&Http, &CheckerClient::Resolved, this, &MainCommands::TopicResolved);
}

MainCommands::~MainCommands() = default;

void MainCommands::Stop() {
  // Set before the client stops, so that an answer arriving during the stop already finds the
  // program ending.
  stopped = true;
  Http.Stop();
}

bool MainCommands::SaveSettingsAgain() {
  // Without a settings window no save of it can have failed, so there is nothing to repeat.
  return !SetupWnd || SetupWnd->SaveAgain();
}

TPostIdWnd& MainCommands::AddDialog() {
  if (!PostIdWnd) PostIdWnd = std::make_unique<TPostIdWnd>(&window);
  return *PostIdWnd;
}

TSetupWnd& MainCommands::SettingsWindow() {
  // Made once and then kept, so its signals are connected a single time however often it is
  // opened.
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

const WatchedPost* MainCommands::SelectedPost() const {
  const std::optional<PostSerial> selected = list.Selected();
  // Null has two causes, no selected row and a record that is gone; the commands treat them alike.
  return selected ? posts.Find(*selected) : nullptr;
}

// After every dialog, message and answer below the program may be exiting: then nothing is
// added, removed or shown.
void MainCommands::BitBtn1Click() {
  TPostIdWnd& dialog = AddDialog();
  if (!dialog.Execute() || !Running()) return;
  // From here to EndAdd `adding` has a value; an answer that finds it empty belongs to no add
  // command and is dropped.
  adding = NewPost{};
  adding->info.forumId = dialog.forumId;
  adding->session = TrimBlanks(dialog.session);
  for (QWidget* widget : busy) widget->setEnabled(false);
  // An empty address means that the dialog gave the topic's number itself, so the resolving step
  // is skipped.
  if (dialog.address.empty()) return AskAboutTopic(dialog.postId);
  Http.ResolveAside(setupAccess.setup, dialog.address);
}

void MainCommands::AskAboutTopic(int32_t postId) {
  adding->info.postId = static_cast<uint32_t>(postId);
  // Checked here, where the typed and the resolved number meet, so both are tested before the
  // checker is asked anything.
  if (posts.WatchesTopic(adding->info.postId)) {
    return EndAdd(QStringLiteral("Этот пост уже занесён в список слежения!"));
  }
  AskForNewPost(CheckerQuestion::kTitle);
}

void MainCommands::TopicResolved(const TopicResolution& resolution) {
  if (!adding || !Running()) return;
  if (resolution.kind != TopicResolution::Kind::kTopic) {
    return EndAdd(QString::fromStdString(ResolutionProblem(resolution)));
  }
  AskAboutTopic(resolution.postId);
}

void MainCommands::AskForNewPost(CheckerQuestion question) {
  // Remembered because the answer arrives as a bare body: NewPostAnswered picks the way to read it
  // by this value.
  adding->asking = question;
  Http.AskAside(setupAccess.setup, adding->info.postId, question);
}

// Runs twice for a successful add. The first body is read as the title and leads to the question
// for replies; the second is read as the count and completes the record.
void MainCommands::NewPostAnswered(const std::optional<std::string>& body) {
  if (!adding || !Running()) return;
  SPostInfo& info = adding->info;
  // Made before any EndAdd, which destroys the record that `info` refers to.
  const QString missing =
      QStringLiteral("Пост с ID=%1 не существует!").arg(static_cast<int32_t>(info.postId));
  if (!body) return EndAdd(QStringLiteral("Невозможно подключиться к сайту форума!"));
  if (adding->asking == CheckerQuestion::kTitle) {
    const std::optional<std::string> title = ReadTitleAnswer(*body);
    if (!title) return EndAdd(missing);
    StoreField(info.name, *title);
    return AskForNewPost(CheckerQuestion::kReplies);
  }
  info.replies = ReadCountAnswer(*body);
  // -1 is the mark of a removed topic in a record, so such a post is never added.
  if (info.replies == -1) return EndAdd(missing);
  StoreField(info.session, adding->session);
  info.lastRequest = NowAsDayCount();
  // A copy, since `info` refers into `adding` and EndAdd resets that before the model takes the
  // record.
  const SPostInfo added = info;
  EndAdd();
  posts.Add(added);
}

void MainCommands::EndAdd(const QString& error) {
  adding.reset();
  for (QWidget* widget : busy) widget->setEnabled(true);
  if (!error.isEmpty()) ShowError(error);
}

void MainCommands::BitBtn2Click() {
  const WatchedPost* selected = SelectedPost();
  if (!selected) return;
  // The serial is kept instead of the pointer: events go on while the question is open, and the
  // record may be gone by the answer. Removing a serial no longer in the list does nothing.
  const PostSerial serial = selected->serial;
  if (ShowMessage(QStringLiteral("Вы уверены, что хотите перестать следить за этим постом?"),
                  QStringLiteral("Запрос"), QMessageBox::Question,
                  QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes ||
      !Running()) {
    return;
  }
  posts.Remove(serial);
}

void MainCommands::BitBtn3Click() {
  SettingsWindow().EditSettings();
}

void MainCommands::BitBtn4Click() {
  checkNow();
}

void MainCommands::ChangeOwnExpected(bool reset) {
  if (const WatchedPost* post = SelectedPost()) posts.ChangeOwnExpected(post->serial, reset);
}

void MainCommands::BitBtn5Click() {
  ChangeOwnExpected(false);
}

void MainCommands::Button1Click() {
  ChangeOwnExpected(true);
}

void MainCommands::BitBtn6Click() {
  const WatchedPost* post = SelectedPost();
  if (!post || post->info.replies == -1) return;
  posts.MarkSeen(post->serial);
}

void MainCommands::ListView1DblClick() {
  const WatchedPost* post = SelectedPost();
  if (!post) return;
  // Without a start nothing opens and the post stays unseen.
  const std::optional<int32_t> start = StartFromList(post->info);
  if (!start) return;
  // Built before MarkSeen, which changes the record and emits signals. If the address is empty the
  // post is still marked seen, but nothing is opened.
  const std::string url = BuildTopicAddress(setupAccess.setup, post->info, *start);
  posts.MarkSeen(post->serial);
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
  posts.MarkSeen(serial);  // also for a post removed meanwhile
}
