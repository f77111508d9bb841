/*
 * Builds the main window and joins the post list, settings, tray icon, popups and listener through
 * signals. Construction runs in stages: widgets, model and commands first, then FormCreate loads
 * the files and makes the tray, the saves and the listener. Only a successful start hands these
 * parts to the exit path and connects the buttons. From then on the model's signals drive the
 * saves, popups and tray icon, and the listener's drive the countdown and the outage line. The
 * exit frees the tray and the listener before the window goes, hence the checks of Running() and
 * of null pointers.
 */
#include "app/Main.h"

#include <QCloseEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <utility>

#include "app/countdown_field.h"
#include "app/start_files.h"
#include "listener/Listener_thread_unit.h"
#include "resources/pictures.h"
#include "text/version.h"
#include "ui_Main.h"

// setupUi comes first because the helpers below take the widgets it creates. The lambdas test
// Listener, which is null until FormCreate makes it and again after the exit.
TmainWnd::TmainWnd(PasswordStore& passwords, QWidget* parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::TmainWnd>()), passwords(passwords) {
  ui->setupUi(this);
  notes = std::make_unique<StatusNotes>(*statusBar());
  countdown = new CountdownField(*ui->Edit1, *this, [this] {
    if (Listener) Listener->Wake();
  });
  posts = std::make_unique<PostListModel>(Setup);
  postList = std::make_unique<PostListView>(*ui->ListView1, *posts);
  commands =
      std::make_unique<MainCommands>(*this, QList<QWidget*>{ui->centralwidget, ui->MainMenu1},
                                     *posts, *postList, *notes, setupAccess, [this] {
                                       if (Listener) Listener->CheckNow();
                                     });
  // A failed start leaves the exit path in its starting state: no button is connected and the
  // destructor's CloseNow returns at once. saves is still null then, so BeginRunning must not be
  // reached.
  if (!FormCreate()) return;
  exitPath.BeginRunning({*this, tray, hints, *commands, Listener, *saves, *posts});
  ConnectCommands();
}

void TmainWnd::ConnectCommands() {
  // Once the exit has begun no command runs, even before the window has gone.
  const auto command = [this](void (MainCommands::*handler)()) {
    return [this, handler] {
      if (Running()) (commands.get()->*handler)();
    };
  };
  const std::pair<QPushButton*, void (MainCommands::*)()> buttons[] = {
      {ui->BitBtn1, &MainCommands::BitBtn1Click}, {ui->BitBtn2, &MainCommands::BitBtn2Click},
      {ui->BitBtn3, &MainCommands::BitBtn3Click}, {ui->BitBtn4, &MainCommands::BitBtn4Click},
      {ui->BitBtn5, &MainCommands::BitBtn5Click}, {ui->Button1, &MainCommands::Button1Click},
      {ui->BitBtn6, &MainCommands::BitBtn6Click}};
  for (const auto& [button, handler] : buttons) {
    connect(button, &QPushButton::clicked, this, command(handler));
  }
  connect(ui->N3, &QAction::triggered, this, command(&MainCommands::BitBtn3Click));
  connect(ui->N2, &QAction::triggered, this, command(&MainCommands::N2Click));
  // A double click anywhere on the list opens the selected post, also below the last row.
  ui->ListView1->viewport()->installEventFilter(this);
}

// CloseNow runs in the body, while the records, saves and listener it works on still exist;
// members are destroyed only afterwards. If the exit has already ended, it does nothing.
TmainWnd::~TmainWnd() {
  exitPath.CloseNow();
}

bool TmainWnd::FormCreate() {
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
  move(screen()->availableGeometry().center() - rect().center());
  // Loading comes before the signals below are connected, so changes it makes to the model start
  // no save or popup.
  if (!LoadFilesAtStart(setupAccess, *posts, *notes)) return false;
  MakeTrayIcon();
  connect(&hints.Stack(), &CHintManager::Viewed, this, [this](PostSerial serial) {
    if (Running()) commands->PostViewed(serial);
  });
  saves = std::make_unique<FileSaves>(posts->Posts(), *notes,
                                      [this] { return commands->SaveSettingsAgain(); });
  connect(posts.get(), &PostListModel::SaveWanted, saves.get(), &FileSaves::SavePosts);
  connect(posts.get(), &PostListModel::NewsChanged, this, &TmainWnd::UpdateTrayIcon);
  connect(posts.get(), &PostListModel::HintWanted, &hints, &HintQueue::Show);
  connect(commands.get(), &MainCommands::SettingsSaveFailed, saves.get(),
          &FileSaves::SettingsSaveFailed);
  connect(commands.get(), &MainCommands::SettingsSaved, saves.get(), &FileSaves::SettingsSaved);
  Listener = std::make_unique<CListenerThread>();
  // Handed over directly, because the callback in setupAccess does nothing while Listener is null.
  Listener->SetSettings(Setup);
  ConnectListener(*posts, *Listener);
  connect(Listener.get(), &CListenerThread::PassDue, countdown, &CountdownField::SetDue);
  connect(Listener.get(), &CListenerThread::OutageChanged, this, &TmainWnd::ShowOutage);
  // The first pass begins once the event loop runs, so its requests do not compete with the
  // window's first appearance.
  QMetaObject::invokeMethod(
      this,
      [this] {
        // An exit requested before this queued call has already stopped the listener, so it must
        // not be started now.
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

// Qt hides a window when its flags change, so the visibility is read first and a visible window is
// shown again; one hidden in the tray stays hidden. N1 is a single action shared by the tray menu
// and the menu bar.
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
    // During start-up Running() is still false, so the window is not shown early.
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
  if (tray) tray->ShowNews(posts->AnyUnviewed());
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
  // Maximising and restoring arrive here too, hence the isMinimized() test. The hide waits for the
  // next turn of the event loop, so it does not run inside the state change.
  if (event->type() != QEvent::WindowStateChange) return;
  // Minimising vanishes into the tray.
  if (isMinimized() && trayPresent) QTimer::singleShot(0, this, &QWidget::hide);
}

int TmainWnd::ListenerWaits() const {
  return Listener ? Listener->WaitCount() : 0;
}

bool TmainWnd::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ui->GroupBox1 && event->type() == QEvent::Resize) {
    // The countdown and "Проверить сейчас" keep their distance from the right edge.
    const int right = ui->GroupBox1->width();
    // The offsets come from a box 848 wide with the field at 689 and the button at 720, which
    // keeps them 159 and 128 from the edge: at a width of 1000 they move to 841 and 872.
    ui->Edit1->move(right - (848 - 689), ui->Edit1->y());
    ui->BitBtn4->move(right - (848 - 720), ui->BitBtn4->y());
  }
  if (watched == ui->ListView1->viewport() && event->type() == QEvent::MouseButtonDblClick &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && Running()) {
    commands->ListView1DblClick();
  }
  return QMainWindow::eventFilter(watched, event);
}

// In the status bar and the tray's tooltip; no popup, no change to the posts.
void TmainWnd::ShowOutage(const std::string& text) {
  if (!Running()) return;
  const QString line = QString::fromStdString(text);
  // An empty text takes the note away; the tray is given the empty line as well.
  if (line.isEmpty()) {
    notes->Clear(StatusNotes::Topic::kOutage);
  } else {
    notes->Show(StatusNotes::Topic::kOutage, line);
  }
  if (tray) tray->ShowTrouble(line);
}
