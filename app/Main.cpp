#include "app/Main.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QMenu>
#include <QMouseEvent>
#include <QPalette>
#include <QScreen>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QThread>
#include <utility>

#include "app/file_problem.h"
#include "desktop/desktop_calls.h"
#include "dialogs/Postid_unit.h"
#include "listener/Listener_thread_unit.h"
#include "records/atomic_file.h"
#include "records/posts_file.h"
#include "resources/pictures.h"
#include "settings/Setup_unit.h"
#include "text/version.h"
#include "ui_Main.h"

namespace {

constexpr int kHintSpacingMs = 250;
constexpr int kSaveRetryMs = 60 * 1000;

}  // namespace

TmainWnd::TmainWnd(PasswordStore& passwords, QWidget* parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::TmainWnd>()), passwords(passwords) {
  ui->setupUi(this);
  notes = std::make_unique<StatusNotes>(*statusBar());
  countdown = new CountdownField(*ui->Edit1, this);
  postList = std::make_unique<PostListView>(*ui->ListView1);
  commands =
      std::make_unique<MainCommands>(*this, QList<QWidget*>{ui->centralwidget, ui->MainMenu1},
                                     watch, *postList, *notes, setupAccess, [this] {
                                       if (Listener) Listener->Wake();
                                     });
  if (!FormCreate()) return;
  life = Life::kRunning;
  ConnectCommands();
}

void TmainWnd::ConnectCommands() {
  // Once the exit has begun no command runs, even before the window has gone.
  const auto command = [this](void (MainCommands::*handler)()) {
    return [this, handler] {
      if (Running()) (commands.get()->*handler)();
    };
  };
  connect(ui->BitBtn1, &QPushButton::clicked, this, command(&MainCommands::BitBtn1Click));
  connect(ui->BitBtn2, &QPushButton::clicked, this, command(&MainCommands::BitBtn2Click));
  connect(ui->BitBtn3, &QPushButton::clicked, this, command(&MainCommands::BitBtn3Click));
  connect(ui->N3, &QAction::triggered, this, command(&MainCommands::BitBtn3Click));
  connect(ui->BitBtn4, &QPushButton::clicked, this, command(&MainCommands::BitBtn4Click));
  connect(ui->BitBtn5, &QPushButton::clicked, this, command(&MainCommands::BitBtn5Click));
  connect(ui->Button1, &QPushButton::clicked, this, command(&MainCommands::Button1Click));
  connect(ui->BitBtn6, &QPushButton::clicked, this, command(&MainCommands::BitBtn6Click));
  connect(ui->N2, &QAction::triggered, this, command(&MainCommands::N2Click));
  // A double click anywhere on the list opens the selected post, also below the last row.
  ui->ListView1->viewport()->installEventFilter(this);
}

TmainWnd::~TmainWnd() {
  exitCause = ExitCause::kSignal;  // nobody is left to answer a question
  FormClose();
}

bool TmainWnd::FormCreate() {
  watch.CheckNow = false;
  setWindowTitle(QStringLiteral("Темоскоп v.") + QLatin1String(kProgramVersion));
  setWindowIcon(ProgramIcon());
  QFont font(QStringLiteral("MS Sans Serif"), 8);
  font.setStyleHint(QFont::SansSerif);
  setFont(font);
  ui->BitBtn1->setIcon(ButtonGlyph(Glyph::NewPost));
  ui->BitBtn2->setIcon(ButtonGlyph(Glyph::DeletePost));
  ui->BitBtn3->setIcon(ButtonGlyph(Glyph::Settings));
  ui->BitBtn4->setIcon(ButtonGlyph(Glyph::CheckNow));
  ui->BitBtn5->setIcon(ButtonGlyph(Glyph::OwnReply));
  ui->BitBtn6->setIcon(ButtonGlyph(Glyph::Viewed));
  ui->GroupBox1->installEventFilter(this);  // keeps the right-hand controls at the right edge
  // The countdown reads black on white although the field is disabled, so it never takes a click.
  QPalette colours = ui->Edit1->palette();
  colours.setColor(QPalette::Base, Qt::white);
  colours.setColor(QPalette::Text, Qt::black);
  ui->Edit1->setPalette(colours);
  move(screen()->availableGeometry().center() - rect().center());
  // Saves that a kill cut short; those of a copy of the program still running are locked.
  RemoveLeftovers(InCurrentDirectory("setup.dat"));
  RemoveLeftovers(InCurrentDirectory("posts.dat"));
  std::string why;
  if (!LoadSettingsAtStartup(setupAccess, &why)) {
    // Nothing is written over a file that is not ours: the user must learn which one and why.
    ShowError(QStringLiteral("Ошибка записи на диск\n\n") +
              NotARegularFile("setup.dat").value_or(QString::fromLocal8Bit(why)));
    return false;
  }
  const int loaded = LoadPosts(watch.Posts);
  if (loaded == kPostsDone) {
    postList->Fill(watch.Posts);
  } else if (const auto problem = NotARegularFile("posts.dat");
             loaded == kPostsCannotOpen && problem) {
    notes->Show(StatusNotes::Topic::kPostsFile,
                QStringLiteral("Список постов не прочитан: ") + *problem);
  }
  MakeTrayIcon();
  connect(&hintStack, &CHintManager::Viewed, this, [this](PostSerial serial) {
    if (Running()) commands->PostViewed(serial);
  });
  connect(commands.get(), &MainCommands::SaveWanted, this, &TmainWnd::SavePosts);
  connect(commands.get(), &MainCommands::NewsChanged, this, &TmainWnd::UpdateTrayIcon);
  hintSpacing.setSingleShot(true);
  hintSpacing.setInterval(kHintSpacingMs);
  connect(&hintSpacing, &QTimer::timeout, this, &TmainWnd::ShowNextHint);
  saveRetry.setSingleShot(true);
  saveRetry.setInterval(kSaveRetryMs);
  connect(&saveRetry, &QTimer::timeout, this, &TmainWnd::SavePosts);
  postsWriter = std::make_unique<PostsWriter>(
      [this] { QMetaObject::invokeMethod(this, &TmainWnd::SaveWritten, Qt::QueuedConnection); });
  Listener = std::make_unique<CListenerThread>(watch);
  connect(Listener.get(), &CListenerThread::PostUpdated, this,
          [this](WatchedPost& post) { postList->Refresh(post); });
  connect(Listener.get(), &CListenerThread::PostUnseen, this,
          [this](WatchedPost& post) { postList->ShowSign(post, true); });
  connect(Listener.get(), &CListenerThread::NewsChanged, this, &TmainWnd::UpdateTrayIcon);
  connect(Listener.get(), &CListenerThread::SaveWanted, this, &TmainWnd::SavePosts);
  connect(Listener.get(), &CListenerThread::HintWanted, this, &TmainWnd::ShowHint);
  connect(Listener.get(), &CListenerThread::PassDue, countdown, &CountdownField::SetDue);
  connect(Listener.get(), &CListenerThread::OutageChanged, this, &TmainWnd::ShowOutage);
  // The first pass begins once the event loop runs, so its requests do not compete with the
  // window's first appearance.
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (Running()) Listener->start();
      },
      Qt::QueuedConnection);
  return true;
}

void TmainWnd::MakeTrayIcon() {
  PopupMenu1 = new QMenu(this);
  N1 = PopupMenu1->addAction(QStringLiteral("Выход"));
  connect(N1, &QAction::triggered, this, &TmainWnd::N1Click);
  tray = std::make_unique<TrayIcon>(PopupMenu1, this);
  connect(tray.get(), &TrayIcon::Clicked, this, &TmainWnd::TrayIcon2MouseUp);
  connect(tray.get(), &TrayIcon::PresenceChanged, this, [this](bool present) {
    if (Running()) ApplyTrayPresence(present);
  });
  ApplyTrayPresence(QSystemTrayIcon::isSystemTrayAvailable());
}

void TmainWnd::ApplyTrayPresence(bool present) {
  const bool shown = isVisible();
  trayPresent = present;
  setWindowFlag(Qt::Tool, present);  // in the tray: no taskbar button
  tray->SetVisible(false);
  if (present) {
    tray->SetVisible(true);  // docks in the tray that is there now
    ui->MainMenu1->removeAction(N1);
    if (shown) show();
  } else {
    // Without a tray the window must stay reachable and the program must still be able to end.
    ui->MainMenu1->addAction(N1);
    if (Running()) showNormal();
  }
}

void TmainWnd::TrayIcon2MouseUp() {
  setWindowState(windowState() & ~Qt::WindowMinimized);
  showNormal();
  raise();
  activateWindow();
}

void TmainWnd::UpdateTrayIcon() {
  bool anyUnviewed = false;
  {
    std::lock_guard lock(watch.PostsLock);
    for (const auto& post : watch.Posts) anyUnviewed |= post && post->info.unviewed;
  }
  if (tray) tray->ShowNews(anyUnviewed);
}

void TmainWnd::closeEvent(QCloseEvent* event) {
  // Closing only hides: the program ends through "Выход".
  event->ignore();
  if (!Running()) return;
  if (trayPresent) {
    hide();
  } else {
    showMinimized();
  }
}

void TmainWnd::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange) return;
  FollowShown();
  // Minimising vanishes into the tray.
  if (isMinimized() && trayPresent) QTimer::singleShot(0, this, &QWidget::hide);
}

void TmainWnd::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  FollowShown();
}

void TmainWnd::hideEvent(QHideEvent* event) {
  QMainWindow::hideEvent(event);
  FollowShown();
}

void TmainWnd::FollowShown() {
  const bool shown = isVisible() && !isMinimized();
  if (shown == countdown->Shown()) return;
  countdown->SetShown(shown);
  if (shown && Listener) Listener->Wake();
}

int TmainWnd::ListenerWaits() const {
  return Listener ? Listener->WaitCount() : 0;
}

bool TmainWnd::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ui->GroupBox1 && event->type() == QEvent::Resize) {
    // The countdown and "Проверить сейчас" keep their distance from the right edge.
    const int right = ui->GroupBox1->width();
    ui->Edit1->move(right - (848 - 689), ui->Edit1->y());
    ui->BitBtn4->move(right - (848 - 720), ui->BitBtn4->y());
  }
  if (watched == ui->ListView1->viewport() && event->type() == QEvent::MouseButtonDblClick &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && Running()) {
    commands->ListView1DblClick();
  }
  return QMainWindow::eventFilter(watched, event);
}

void TmainWnd::RequestExit(ExitCause cause) {
  if (cause == ExitCause::kSignal) exitCause = cause;
  if (life == Life::kExiting) {
    CloseModals();  // a signal does not wait for an answer about a failed save
    return;
  }
  if (life != Life::kRunning) return;
  life = Life::kExiting;
  exitCause = cause;
  hide();
  tray.reset();
  // Their records are saved already; showing them would only hold up the end.
  pendingHints.clear();
  hintSpacing.stop();
  saveRetry.stop();
  Listener->Stop();
  commands->Stop();
  CloseModals();
  QTimer::singleShot(0, this, &TmainWnd::FinishExit);
}

void TmainWnd::CloseModals() {
  if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  for (QWidget* window : QApplication::topLevelWidgets()) {
    auto* dialog = qobject_cast<QDialog*>(window);
    if (dialog && dialog->isVisible() && dialog->isModal()) dialog->reject();
  }
}

void TmainWnd::FinishExit() {
  // The exit path runs only in the main loop: a dialog still unwinding would otherwise go on
  // with records that are already saved and freed.
  if (QThread::currentThread()->loopLevel() > 1) {
    CloseModals();  // also one that opened after the request
    QTimer::singleShot(10, this, &TmainWnd::FinishExit);
    return;
  }
  FormClose();
  emit Finished(exitCode);
}

void TmainWnd::FormClose() {
  if (life == Life::kStarting || life == Life::kEnded) return;
  life = Life::kExiting;
  tray.reset();
  Listener->StopAndWait();
  Listener.reset();
  postsWriter.reset();  // its last write lands before the final one, never after it
  while (!SaveAtExit()) {
    exitCode = 1;
    if (exitCause == ExitCause::kSignal) break;
    if (ShowMessage(QStringLiteral("Ошибка записи на диск"), QStringLiteral("Ошибка"),
                    QMessageBox::Critical,
                    QMessageBox::Retry | QMessageBox::Cancel) != QMessageBox::Retry) {
      break;
    }
    exitCode = 0;
  }
  watch.Posts.clear();
  life = Life::kEnded;
}

bool TmainWnd::SaveAtExit() {
  const bool postsSaved = ::SavePosts(watch.PostsLock, watch.Posts) != kPostsCannotOpen;
  const bool settingsSaved = commands->SaveSettingsAgain();
  return postsSaved && settingsSaved;
}

// Only the copy of the records is made here; the writer's thread writes it.
void TmainWnd::SavePosts() {
  if (!postsWriter) return;
  postsWriter->Request(PostsSnapshot(watch.PostsLock, watch.Posts, postsWriter->SpareBuffer()));
}

void TmainWnd::WaitForSaves() {
  if (!postsWriter) return;
  if (const auto result = postsWriter->Flush()) ShowSaveResult(*result);
}

void TmainWnd::SaveWritten() {
  if (!postsWriter) return;  // the exit has saved since
  if (const auto result = postsWriter->TakeResult()) ShowSaveResult(*result);
}

// A failure is told in the status bar and tried again.
void TmainWnd::ShowSaveResult(const PostsWriteResult& result) {
  if (result.code != kPostsCannotOpen) {
    notes->Clear(StatusNotes::Topic::kPostsSave);
    saveRetry.stop();
  } else {
    notes->Show(StatusNotes::Topic::kPostsSave,
                QStringLiteral("Список постов не сохранён (%1); новая попытка через минуту")
                    .arg(QString::fromLocal8Bit(result.why)));
    if (Running()) saveRetry.start();
  }
}

void TmainWnd::ShowHint(const std::string& url, const std::string& text,
                        std::optional<PostSerial> post, bool clickable, int picture) {
  if (!Running()) return;
  pendingHints.push_back({url, text, post, clickable, picture});
  if (!hintSpacing.isActive()) ShowNextHint();
}

void TmainWnd::ShowNextHint() {
  if (pendingHints.empty()) return;
  const PendingHint hint = std::move(pendingHints.front());
  pendingHints.pop_front();
  hintStack.Add(hint.url, hint.text, hint.post, hint.clickable, hint.picture);
  hintSpacing.start();  // the next popup, also one of a later pass, waits its turn
}

// In the status bar and the tray's tooltip; no popup, no change to the posts.
void TmainWnd::ShowOutage(const std::string& text) {
  if (!Running()) return;
  const QString line = QString::fromStdString(text);
  if (line.isEmpty()) {
    notes->Clear(StatusNotes::Topic::kOutage);
  } else {
    notes->Show(StatusNotes::Topic::kOutage, line);
  }
  if (tray) tray->ShowTrouble(line);
}
