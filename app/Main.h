#pragma once
// The main window: its widgets and their wiring and the tray icon; the owner of the watched posts'
// model, the settings, the listener, the commands, the popups' queue, the saves and the exit path.
#include <QMainWindow>
#include <memory>
#include <string>

#include "app/exit_path.h"
#include "app/file_saves.h"
#include "app/main_commands.h"
#include "app/post_list_model.h"
#include "app/post_list_view.h"
#include "app/status_notes.h"
#include "app/tray_icon.h"
#include "hints/hint_queue.h"
#include "records/setup_file.h"

class CListenerThread;
class CountdownField;
class QMenu;
namespace Ui {
class TmainWnd;
}

class TmainWnd final : public QMainWindow {
  Q_OBJECT

 public:
  explicit TmainWnd(PasswordStore& passwords, QWidget* parent = nullptr);
  ~TmainWnd() override;

  // False when the settings could not be written at start-up; the program then ends.
  bool Started() const { return exitPath.Started(); }
  ExitPath& Exit() { return exitPath; }
  void N1Click() { exitPath.Request(ExitPath::Cause::kMenu); }
  bool TrayAnimating() const { return tray && tray->Animating(); }
  int TrayFrame() const { return tray ? tray->Frame() : 0; }
  int ListenerWaits() const;
  bool TrayTimerActive() const { return tray && tray->TimerActive(); }
  HintQueue& Hints() { return hints; }
  FileSaves& Saves() { return *saves; }  // from a successful start on
  // Follows a tray that appears or goes while the program runs: with a tray the window hides
  // into it, without one it keeps a taskbar button and "Выход" in its menu bar.
  void ApplyTrayPresence(bool present);

  PostListModel& Posts() { return *posts; }
  // The settings in effect; a change is told through `changed`.
  SetupAccess& Settings() { return setupAccess; }
  void UpdateTrayIcon();
  void ShowOutage(const std::string& text);

 protected:
  void closeEvent(QCloseEvent* event) override;  // the close query
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool FormCreate();
  // Every command and hand-over acts only while the window runs.
  bool Running() const { return exitPath.Running(); }
  void MakeTrayIcon();
  void ConnectCommands();
  void TrayIcon2MouseUp();

  ExitPath exitPath;  // first made, last gone: every part asks it whether the window runs
  std::unique_ptr<Ui::TmainWnd> ui;
  std::unique_ptr<StatusNotes> notes;
  std::unique_ptr<PostListView> postList;
  CountdownField* countdown = nullptr;  // a child of the window
  SSetupData Setup{};
  // What the files' functions take to read the records: here only the main thread reads them.
  PasswordStore& passwords;
  // The listener asks with the settings as they stand: each change is handed over.
  SetupAccess setupAccess{Setup, passwords, [this] {
                            if (Listener) Listener->SetSettings(Setup);
                          }};
  std::unique_ptr<PostListModel> posts;
  std::unique_ptr<CListenerThread> Listener;
  std::unique_ptr<MainCommands> commands;
  HintQueue hints;
  std::unique_ptr<FileSaves> saves;

  std::unique_ptr<TrayIcon> tray;  // gone once the exit begins
  QMenu* PopupMenu1 = nullptr;
  QAction* N1 = nullptr;
  bool trayPresent = false;
};
