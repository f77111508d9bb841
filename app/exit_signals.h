#pragma once
// SIGTERM and SIGINT end the program the same way as its "Выход" menu item. The handler only
// writes to a pipe; the main thread reads it and runs the exit path.
#include <functional>

// At the first moment of the process: from then on neither signal ends it by the default action,
// however long the start takes; a signal waits in the pipe until someone reads it.
void CatchExitSignals();
// Once the application object exists: every signal, also one caught before, runs the latest
// `onExit` in the main thread's event loop.
void RouteExitSignals(std::function<void()> onExit);
