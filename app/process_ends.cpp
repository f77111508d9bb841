#include "app/process_ends.h"

#include "app/desktop_calls.h"
#include "app/exit_signals.h"

void RouteProcessEnds(TApplication& app, TmainWnd& wnd) {
  const auto end = [&wnd] { wnd.RequestExit(TmainWnd::ExitCause::kSignal); };
  // A failed handler leaves the program in an unknown state: tell the user, save, and end.
  app.SetFailureHandler([end](const QString& what) {
    ShowError(what);
    end();
  });
  RouteExitSignals(end);
  QObject::connect(&app, &QGuiApplication::commitDataRequest, &wnd, end);
  QObject::connect(&wnd, &TmainWnd::Finished, &app, &QCoreApplication::exit);
}
