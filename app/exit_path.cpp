#include "app/exit_path.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include "app/application.h"
#include "app/exit_signals.h"
#include "app/file_saves.h"
#include "app/main_commands.h"
#include "app/post_list_model.h"
#include "app/tray_icon.h"
#include "desktop/desktop_calls.h"
#include "hints/hint_queue.h"
#include "listener/Listener_thread_unit.h"

namespace {

// An exit never runs inside another modal loop: the open popup menu and every open modal dialog
// and question end first, each as if cancelled.
void CloseModals() {
  if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  for (QWidget* window : QApplication::topLevelWidgets()) {
    auto* dialog = qobject_cast<QDialog*>(window);
    if (dialog && dialog->isVisible() && dialog->isModal()) dialog->reject();
  }
}

}  // namespace

void ExitPath::BeginRunning(ExitParts running) {
  parts.emplace(running);
  life = Life::kRunning;
}

void ExitPath::Request(Cause asked) {
  if (asked == Cause::kSignal) cause = asked;
  if (life == Life::kExiting) {
    CloseModals();  // a signal does not wait for an answer about a failed save
    return;
  }
  if (life != Life::kRunning) return;
  life = Life::kExiting;
  cause = asked;
  parts->window.hide();
  parts->tray.reset();
  parts->hints.Stop();
  parts->saves.Stop();
  parts->listener->Stop();
  parts->commands.Stop();
  CloseModals();
  QTimer::singleShot(0, this, &ExitPath::Finish);
}

void ExitPath::Finish() {
  // The exit runs only in the main loop: a dialog still unwinding would otherwise go on with
  // records that are already saved and freed.
  if (QThread::currentThread()->loopLevel() > 1) {
    CloseModals();  // also one that opened after the request
    QTimer::singleShot(10, this, &ExitPath::Finish);
    return;
  }
  FormClose();
  emit Finished(exitCode);
}

void ExitPath::CloseNow() {
  cause = Cause::kSignal;
  FormClose();
}

// The main window really closes: the program's work ends.
void ExitPath::FormClose() {
  if (life == Life::kStarting || life == Life::kEnded) return;
  life = Life::kExiting;
  parts->tray.reset();
  parts->hints.Stop();             // the hand-overs of the listener's last moments show nothing
  parts->listener->StopAndWait();  // its last answers reach the records before the last save
  parts->listener.reset();
  if (!parts->saves.SaveAtExit([this] { return cause == Cause::kMenu; })) exitCode = 1;
  parts->posts.Fill({});
  life = Life::kEnded;
}

void ExitPath::FollowProcessEnds(TApplication& app) {
  // The application outlives the window and its exit path.
  const auto end = [path = QPointer<ExitPath>(this)] {
    if (path) path->Request(Cause::kSignal);
  };
  // A failed handler leaves the program in an unknown state: tell the user, save, and end.
  app.SetFailureHandler([end](const QString& what) {
    ShowError(what);
    end();
  });
  RouteExitSignals(end);
  connect(&app, &QGuiApplication::commitDataRequest, this, end);
  connect(this, &ExitPath::Finished, &app, &QCoreApplication::exit);
}

void ExitPath::FollowStartupEnds(TApplication& app, QObject& context) {
  const auto end = [] {
    if (auto* message = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      message->reject();
    }
  };
  RouteExitSignals(end);
  connect(&app, &QGuiApplication::commitDataRequest, &context, end);
}
