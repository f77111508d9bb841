#include "app/Main.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QPalette>
#include <QScreen>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QThread>
#include <utility>

#include "app/file_problem.h"
#include "app/grid_lines_delegate.h"
#include "app/post_row.h"
#include "app/post_row_text.h"
#include "desktop/desktop_calls.h"
#include "dialogs/Postid_unit.h"
#include "listener/Listener_thread_unit.h"
#include "records/atomic_file.h"
#include "records/posts_file.h"
#include "resources/pictures.h"
#include "settings/Setup_unit.h"
#include "text/cp1251_qt.h"
#include "text/version.h"
#include "ui_Main.h"

namespace {

constexpr int kHintSpacingMs = 250;
constexpr int kSaveRetryMs = 60 * 1000;

constexpr int kColumnWidths[kPostColumnCount] = {70, 200, 200, 70, 120, 80, 250};
const char* const kColumnHeaders[kPostColumnCount] = {
    "ID поста", "Название поста", "Форум", "Ответы", "Посл. запрос", "Ожидаемые", "Номер сессии"};

}  // namespace

TmainWnd::TmainWnd(PasswordStore& passwords, QWidget* parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::TmainWnd>()), passwords(passwords) {
  ui->setupUi(this);
  notes = std::make_unique<StatusNotes>(*statusBar());
  countdown = new CountdownField(*ui->Edit1, this);
  Http.SetStopCheck([this] { return exitRequested.load(); });
  if (!FormCreate()) return;
  life = Life::kRunning;
  ConnectCommands();
}

// The dialogs are made when first opened: most runs never open them, and a tray program should
// not carry their widgets all day.
TPostIdWnd& TmainWnd::AddDialog() {
  if (!PostIdWnd) PostIdWnd = std::make_unique<TPostIdWnd>(this);
  return *PostIdWnd;
}

TSetupWnd& TmainWnd::SettingsWindow() {
  if (!SetupWnd) {
    SetupWnd = std::make_unique<TSetupWnd>(setupAccess, this);
    connect(SetupWnd.get(), &TSetupWnd::StoreFailed, this, [this](const QString& message) {
      notes->Show(StatusNotes::Topic::kPasswordStore, message);
    });
    connect(SetupWnd.get(), &TSetupWnd::SaveFailed, this, [this](const QString& message) {
      notes->Show(StatusNotes::Topic::kSettingsSave, message);
    });
    connect(SetupWnd.get(), &TSetupWnd::Saved, this,
            [this] { notes->Clear(StatusNotes::Topic::kSettingsSave); });
  }
  return *SetupWnd;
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
  MakeColumns();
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
  ImageList3 = {RowSign(0), RowSign(1)};
  const int loaded = LoadPosts(watch.Posts);
  if (loaded == kPostsDone) {
    // Rows filled before they join the list cost the view no update each.
    QList<QTreeWidgetItem*> rows;
    for (auto& post : watch.Posts) {
      if (post) rows << MakePostRow(*post);
    }
    ui->ListView1->addTopLevelItems(rows);
  } else if (const auto problem = NotARegularFile("posts.dat");
             loaded == kPostsCannotOpen && problem) {
    notes->Show(StatusNotes::Topic::kPostsFile,
                QStringLiteral("Список постов не прочитан: ") + *problem);
  }
  MakeTrayIcon();
  connect(&hintStack, &CHintManager::Viewed, this, &TmainWnd::PostViewed);
  hintSpacing.setSingleShot(true);
  hintSpacing.setInterval(kHintSpacingMs);
  connect(&hintSpacing, &QTimer::timeout, this, &TmainWnd::ShowNextHint);
  saveRetry.setSingleShot(true);
  saveRetry.setInterval(kSaveRetryMs);
  connect(&saveRetry, &QTimer::timeout, this, &TmainWnd::SavePosts);
  postsWriter = std::make_unique<PostsWriter>(
      [this] { QMetaObject::invokeMethod(this, &TmainWnd::SaveWritten, Qt::QueuedConnection); });
  Listener = std::make_unique<CListenerThread>(watch);
  connect(Listener.get(), &CListenerThread::PostUpdated, this, &TmainWnd::RefreshRow);
  connect(Listener.get(), &CListenerThread::PostUnseen, this, &TmainWnd::ShowUnviewed);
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

void TmainWnd::MakeColumns() {
  QTreeWidget* list = ui->ListView1;
  list->setColumnCount(kPostColumnCount);
  QStringList headers;
  for (const char* header : kColumnHeaders) headers << QString::fromUtf8(header);
  list->setHeaderLabels(headers);
  for (int column = 0; column < kPostColumnCount; ++column) {
    list->setColumnWidth(column, kColumnWidths[column]);
  }
  list->header()->setSectionsClickable(false);
  list->header()->setSectionsMovable(false);
  list->setIconSize(QSize(16, 16));
  list->setItemDelegate(new GridLinesDelegate(list));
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
    ListView1DblClick();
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
  exitRequested = true;
  hide();
  tray.reset();
  // Their records are saved already; showing them would only hold up the end.
  pendingHints.clear();
  hintSpacing.stop();
  saveRetry.stop();
  Listener->Stop();
  Http.Wake();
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
  const bool settingsSaved = !SetupWnd || SetupWnd->SaveAgain();
  return postsSaved && settingsSaved;
}

void TmainWnd::AddPostRow(WatchedPost& post) {
  ui->ListView1->addTopLevelItem(MakePostRow(post));
}

QTreeWidgetItem* TmainWnd::MakePostRow(WatchedPost& post) {
  auto* row = new PostRow(post.serial);
  for (int column = 0; column < kPostColumnCount; ++column) {
    row->setText(column,
                 Cp1251ToQString(PostColumnText(post.info, static_cast<PostColumn>(column))));
  }
  post.item = row;
  SetRowPicture(post, post.info.unviewed ? 1 : 0);
  return row;
}

void TmainWnd::SetRowPicture(WatchedPost& post, int picture) {
  if (post.item) static_cast<PostRow*>(post.item)->ShowSign(ImageList3[picture]);
}

void TmainWnd::RefreshRow(WatchedPost& post) {
  if (!post.item) return;
  for (PostColumn column : {kColumnReplies, kColumnLastRequest, kColumnOwnExpected}) {
    post.item->setText(column, Cp1251ToQString(PostColumnText(post.info, column)));
  }
}

void TmainWnd::ShowUnviewed(WatchedPost& post) {
  SetRowPicture(post, 1);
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

void TmainWnd::PostViewed(PostSerial serial) {
  if (!Running()) return;
  WatchedPost* post;
  {
    std::lock_guard lock(watch.PostsLock);
    post = FindPost(watch.Posts, serial);  // the user may have removed it meanwhile
  }
  MarkSeen(post);
}

void TmainWnd::MarkSeen(WatchedPost* post) {
  if (post) {
    {
      std::lock_guard lock(watch.PostsLock);
      post->info.unviewed = 0;
    }
    SetRowPicture(*post, 0);
  }
  // Also when the post was removed meanwhile: the tray and the file may still count its news.
  UpdateTrayIcon();
  SavePosts();
}
