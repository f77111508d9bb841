#pragma once
// SIGTERM and SIGINT end the program the same way as its "Выход" menu item. The handler only
// writes to a pipe; the main thread reads it and runs the exit path.
#include <functional>

void RouteExitSignals(std::function<void()> onExit);
