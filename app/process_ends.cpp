#include "app/process_ends.h"

#include <QPointer>

#include "desktop/desktop_calls.h"
#include "app/exit_signals.h"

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
