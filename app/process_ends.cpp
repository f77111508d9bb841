#include "app/process_ends.h"

#include <QDialog>
#include <QPointer>

#include "app/exit_signals.h"
#include "desktop/desktop_calls.h"

void RouteProcessEnds(TApplication& app, TmainWnd& wnd) {
  // The application outlives the window.
  const auto end = [window = QPointer<TmainWnd>(&wnd)] {
    if (window) window->RequestExit(TmainWnd::ExitCause::kSignal);
  };
  // A failed handler leaves the program in an unknown state: tell the user, save, and end.
  app.SetFailureHandler([end](const QString& what) {
    ShowError(what);
    end();
  });
  RouteExitSignals(end);
  QObject::connect(&app, &QGuiApplication::commitDataRequest, &wnd, end);
  QObject::connect(&wnd, &TmainWnd::Finished, &app, &QCoreApplication::exit);
}

void RouteStartupEnds(TApplication& app, QObject& context) {
  const auto end = [] {
    if (auto* message = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      message->reject();
    }
  };
  RouteExitSignals(end);
  QObject::connect(&app, &QGuiApplication::commitDataRequest, &context, end);
}
