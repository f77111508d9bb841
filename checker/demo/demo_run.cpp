/*
 * Runs the demo checker until a stop signal ends the wait, with simulation ticks in between. The
 * demo folder is written after Start but before the address is announced, so it is ready when the
 * announcement appears.
 */
#include "checker/demo/demo_run.h"

#include <iostream>
#include <random>

#include "checker/demo/demo_folder.h"
#include "checker/http/stop_signals.h"

void RunDemoChecker(const CheckerOptions& options, int simulateSeconds,
                    const std::string& demoFolder) {
  const StopSignals stop;
  CheckerServer server(options);
  server.Start();
  if (!demoFolder.empty()) WriteDemoFolder(demoFolder, server.BaseUrl(), options, server.Topics());
  AnnounceListening(server.BaseUrl());
  std::mt19937 random(std::random_device{}());
  stop.Wait(simulateSeconds, [&] {
    const std::string happened = server.SimulateTick(random);
    if (options.log && !happened.empty()) std::cerr << "simulate: " << happened << std::endl;
  });
  server.Stop();
}
