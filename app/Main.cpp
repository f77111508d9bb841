#include "app/Main.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QHeaderView>
#include <QMenu>
#include <QScreen>
#include <utility>

#include "app/desktop_calls.h"
#include "app/post_row_text.h"
#include "app/posts_file.h"
#include "dialogs/Postid_unit.h"
#include "hints/Hint_manager_unit.h"
#include "listener/Listener_thread_unit.h"
#include "resources/pictures.h"
#include "settings/Setup_unit.h"
#include "text/cp1251.h"
#include "ui_Main.h"

namespace {

QString Show(const std::string& cp1251) {
  return QString::fromStdString(Cp1251ToUtf8(cp1251));
}

constexpr int kColumnWidths[kPostColumnCount] = {70, 200, 200, 70, 120, 80, 250};
const char* const kColumnHeaders[kPostColumnCount] = {
    "ID поста", "Название поста", "Форум", "Ответы", "Посл. запрос", "Ожидаемые", "Номер сессии"};

}  // namespace

TmainWnd::TmainWnd(PasswordStore& passwords, QWidget* parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::TmainWnd>()), passwords(passwords) {
  ui->setupUi(this);
  started = FormCreate();
  if (!started) return;
  PostIdWnd = std::make_unique<TPostIdWnd>(this);
  SetupWnd = std::make_unique<TSetupWnd>(setupAccess, this);
  ConnectCommands();
}

TmainWnd::~TmainWnd() {
  FormClose();
}

bool TmainWnd::FormCreate() {
  watch.CheckNow = false;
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
  ui->Edit1->setStyleSheet(QStringLiteral("QLineEdit { background: white; color: black; }"));
  move(screen()->availableGeometry().center() - rect().center());
  MakeColumns();
  if (!LoadSettingsAtStartup(setupAccess)) {
    ShowError(QStringLiteral("Ошибка записи на диск"));
    return false;
  }
  ImageList3 = {RowSign(0), RowSign(1)};
  if (LoadPosts(watch.Posts) == kPostsDone) {
    // Rows filled before they join the list cost the view no update each.
    QList<QTreeWidgetItem*> rows;
    for (auto& post : watch.Posts) {
      if (post) rows << MakePostRow(*post);
    }
    ui->ListView1->addTopLevelItems(rows);
  }
  MakeTrayIcon();
  HintStack.SetViewedHandler([this](uint32_t postId) { PostViewed(postId); });
  Listener = new CListenerThread(*this);
  Listener->start();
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
  // Grid lines, as the list has always had them. A style sheet for the items replaces their
  // selection colours too, so the selected row gets them back, focused or not.
  list->setStyleSheet(QStringLiteral(
      "QTreeView::item { border-right: 1px solid #d8d8d8; border-bottom: 1px solid #d8d8d8; }"
      "QTreeView::item:selected { background: palette(highlight); color: "
      "palette(highlighted-text); }"));
}

void TmainWnd::MakeTrayIcon() {
  ImageList1 = TrayAnimationFrames();
  ImageList2 = {QuietTrayIcon()};
  PopupMenu1 = new QMenu(this);
  QAction* N1 = PopupMenu1->addAction(QStringLiteral("Выход"));
  connect(N1, &QAction::triggered, this, &TmainWnd::N1Click);
  if (QSystemTrayIcon::isSystemTrayAvailable()) {
    setWindowFlag(Qt::Tool);  // lives in the tray, no taskbar button
    TrayIcon2 = new QSystemTrayIcon(ImageList2.front(), this);
    TrayIcon2->setToolTip(QStringLiteral("Щёлкните мышкой, чтобы открыть темоскоп"));
    TrayIcon2->setContextMenu(PopupMenu1);
    connect(TrayIcon2, &QSystemTrayIcon::activated, this, &TmainWnd::TrayIcon2MouseUp);
    TrayIcon2->show();
  } else {
    // Without a tray the window must stay reachable and the program must still be able to end.
    ui->MainMenu1->addAction(N1);
  }
  connect(&trayTimer, &QTimer::timeout, this, &TmainWnd::AnimateTray);
  trayTimer.start(100);
}

void TmainWnd::AnimateTray() {
  if (trayIcons->size() < 2) return;
  trayFrame = (trayFrame + 1) % trayIcons->size();
  if (TrayIcon2) TrayIcon2->setIcon(trayIcons->at(trayFrame));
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
  const QList<QIcon>* wanted = anyUnviewed ? &ImageList1 : &ImageList2;
  if (wanted == trayIcons) return;  // a running animation is not restarted
  trayFrame = 0;
  trayIcons = wanted;
  if (TrayIcon2) TrayIcon2->setIcon(trayIcons->front());
}

void TmainWnd::closeEvent(QCloseEvent* event) {
  if (!ExitChosen) {
    event->ignore();
    if (TrayIcon2) {
      hide();
    } else {
      showMinimized();
    }
    return;
  }
  FormClose();
  event->accept();
  QApplication::quit();
}

void TmainWnd::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // Minimising vanishes into the tray.
  if (event->type() == QEvent::WindowStateChange && isMinimized() && TrayIcon2) {
    QTimer::singleShot(0, this, &QWidget::hide);
  }
}

bool TmainWnd::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ui->GroupBox1 && event->type() == QEvent::Resize) {
    // The countdown and "Проверить сейчас" keep their distance from the right edge.
    const int right = ui->GroupBox1->width();
    ui->Edit1->move(right - (848 - 719), ui->Edit1->y());
    ui->BitBtn4->move(right - (848 - 720), ui->BitBtn4->y());
  }
  if (watched == ui->ListView1->viewport() && event->type() == QEvent::MouseButtonDblClick) {
    ListView1DblClick();
  }
  return QMainWindow::eventFilter(watched, event);
}

void TmainWnd::N1Click() {
  // The listener is waiting for the popups' hand-over that is pausing below us: ending now would
  // wait for the listener for ever. The exit follows as soon as the pause returns.
  if (pausing) {
    exitAfterPause = true;
    return;
  }
  ExitChosen = true;
  close();
}

void TmainWnd::FormClose() {
  if (closed || !started) return;
  closed = true;
  trayTimer.stop();
  CListenerThread::StopAndWait(Listener);
  Listener = nullptr;
  ::SavePosts(watch.PostsLock, watch.Posts);
  watch.Posts.clear();
  if (TrayIcon2) TrayIcon2->hide();
  HintStack.SetViewedHandler(nullptr);
}

void TmainWnd::AddPostRow(WatchedPost& post) {
  ui->ListView1->addTopLevelItem(MakePostRow(post));
}

QTreeWidgetItem* TmainWnd::MakePostRow(WatchedPost& post) {
  auto* row = new QTreeWidgetItem;
  row->setData(0, Qt::UserRole, QVariant::fromValue(uint32_t{post.info.postId}));
  for (int column = 0; column < kPostColumnCount; ++column) {
    row->setText(column, Show(PostColumnText(post.info, static_cast<PostColumn>(column))));
  }
  post.item = row;
  SetRowPicture(post, post.info.unviewed ? 1 : 0);
  return row;
}

void TmainWnd::SetRowPicture(WatchedPost& post, int picture) {
  if (post.item) post.item->setIcon(0, ImageList3[picture]);
}

void TmainWnd::RefreshRow(WatchedPost& post) {
  if (!post.item) return;
  for (PostColumn column : {kColumnReplies, kColumnLastRequest, kColumnOwnExpected}) {
    post.item->setText(column, Show(PostColumnText(post.info, column)));
  }
}

void TmainWnd::ShowUnviewed(WatchedPost& post) {
  SetRowPicture(post, 1);
}

void TmainWnd::SavePosts() {
  ::SavePosts(watch.PostsLock, watch.Posts);
}

void TmainWnd::ShowHint(const std::string& url, const std::string& text,
                        std::optional<uint32_t> postId, bool clickable, int picture) {
  HintStack.Add(url, text, postId, clickable, picture);
}

void TmainWnd::ShowCountdownText(const std::string& text) {
  ui->Edit1->setText(Show(text));
}

void TmainWnd::PauseBetweenHints() {
  // Popups already on screen keep sliding while the next one waits its turn.
  QEventLoop pause;
  QTimer::singleShot(250, &pause, &QEventLoop::quit);
  pausing = true;
  pause.exec(QEventLoop::ExcludeUserInputEvents);
  pausing = false;
  if (std::exchange(exitAfterPause, false)) {
    QTimer::singleShot(0, this, &TmainWnd::N1Click);
  }
}

void TmainWnd::PostViewed(uint32_t postId) {
  WatchedPost* post;
  {
    std::lock_guard lock(watch.PostsLock);
    post = FindPost(watch.Posts, postId);  // the user may have removed it meanwhile
    if (post) post->info.unviewed = 0;
  }
  if (post) SetRowPicture(*post, 0);
  UpdateTrayIcon();
  SavePosts();
}
