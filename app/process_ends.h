#pragma once
// Every way the process is asked to end leads to the window's one exit path: SIGTERM and SIGINT,
// the end of the desktop session, and a handler that failed (after the error box). The event
// loop ends once that path has run.
#include "app/Main.h"
#include "app/application.h"

void RouteProcessEnds(TApplication& app, TmainWnd& wnd);
