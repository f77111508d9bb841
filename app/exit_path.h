#pragma once
// The one way the program ends, whatever asked for it: "Выход", SIGTERM or SIGINT, the end of the
// desktop session, a handler that failed. It also holds the window's life, which every command
// and hand-over asks before it acts.
#include <QObject>
#include <memory>
#include <optional>

class CListenerThread;
class FileSaves;
class HintQueue;
class MainCommands;
class PostListModel;
class QWidget;
class TApplication;
class TrayIcon;

// What the exit hides, stops, waits for and saves. The window owns all of it; the tray icon and
// the listener only until the exit ends them.
struct ExitParts {
  QWidget& window;
  std::unique_ptr<TrayIcon>& tray;
  HintQueue& hints;
  MainCommands& commands;
  std::unique_ptr<CListenerThread>& listener;
  FileSaves& saves;
  PostListModel& posts;
};

class ExitPath final : public QObject {
  Q_OBJECT

 public:
  enum class Life { kStarting, kRunning, kExiting, kEnded };
  // "Выход" waits for the user when the last save fails; a signal or the session's end does not.
  enum class Cause { kMenu, kSignal };

  // The window has started: from now on its commands run and an exit ends `parts`.
  void BeginRunning(ExitParts parts);
  bool Started() const { return life != Life::kStarting; }
  bool Running() const { return life == Life::kRunning; }
  bool Ended() const { return life == Life::kEnded; }
  // The process's exit status once ended: 0 unless the posts could not be saved.
  int ExitCode() const { return exitCode; }

  // An open dialog or message ends as cancelled, popups not yet shown are dropped, and once
  // control is back in the main loop the listener is stopped and the posts are saved. Safe to
  // call at any moment, any number of times.
  void Request(Cause cause);
  // The window goes now, whatever the exit had reached: nobody is left to answer a question.
  void CloseNow();

  // SIGTERM, SIGINT, the end of the desktop session and a failed handler (after its error box)
  // ask for the exit; the event loop ends once the exit has run.
  void FollowProcessEnds(TApplication& app);
  // While the window is being made (no exit path runs yet): a request to end closes an open
  // start-up message as cancelled, so the start gives up. The session's end is followed as long as
  // `context` lives; a signal that comes while no event loop runs waits for FollowProcessEnds.
  static void FollowStartupEnds(TApplication& app, QObject& context);

 signals:
  // The exit has run: the listener has ended and the posts are saved (or could not be).
  void Finished(int exitCode);

 private:
  void Finish();
  void FormClose();

  Life life = Life::kStarting;
  Cause cause = Cause::kMenu;
  int exitCode = 0;
  std::optional<ExitParts> parts;  // from the start on
};
