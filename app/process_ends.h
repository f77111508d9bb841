#pragma once
// Every way the process is asked to end leads to the window's one exit path: SIGTERM and SIGINT,
// the end of the desktop session, and a handler that failed (after the error box). The event
// loop ends once that path has run.
#include "app/Main.h"
#include "app/application.h"

void RouteProcessEnds(TApplication& app, TmainWnd& wnd);

// While the window is being made (no exit path exists yet): a request to end closes an open
// start-up message as cancelled, so the start gives up. The session's end is followed as long as
// `context` lives; a signal that comes while no event loop runs waits for RouteProcessEnds.
void RouteStartupEnds(TApplication& app, QObject& context);
