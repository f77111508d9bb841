#pragma once
// The demo's mode: its checker serves until SIGINT or SIGTERM.
#include <string>

#include "checker/demo/checker_server.h"

// Every `simulateSeconds` (never when 0) a step of simulated forum life; with `demoFolder`, a
// folder set up to watch the checker is written once it listens. Throws std::runtime_error.
void RunDemoChecker(const CheckerOptions& options, int simulateSeconds,
                    const std::string& demoFolder);
