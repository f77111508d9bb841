/*
 * Derives the slot spacing from the rate: 2 a second gives 500 ms.
 */
#include "checker/bridge/request_pacer.h"

RequestPacer::RequestPacer(double requestsPerSecond)
    : spacing_(std::chrono::duration_cast<Clock::duration>(
          std::chrono::duration<double>(1.0 / requestsPerSecond))) {}
