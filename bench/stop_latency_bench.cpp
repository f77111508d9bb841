// How long a stop takes to end a request that gets no answer: from the moment another thread
// asks for it to the moment Get gives up, with Wake and with the stop check alone (left to
// libcurl's own timers, as before Wake existed).
//
// usage: stop_latency_bench [rounds]   (20 by default)
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "listener/http_client.h"

namespace {

using Clock = std::chrono::steady_clock;

// Holds every request until the round is over, so the client waits on a silent connection.
class HangingServer final {
 public:
  HangingServer() {
    server_.set_tcp_nodelay(true);
    // Each request is parked on the server's worker thread: it flags its arrival, then sleeps
    // until Release. The one condition variable serves both directions, and each waiter rechecks
    // its own flag, so notify_all cannot let the wrong one through.
    server_.Get("/", [this](const httplib::Request&, httplib::Response& reply) {
      std::unique_lock lock(mutex_);
      arrived_ = true;
      changed_.notify_all();
      changed_.wait(lock, [this] { return released_; });
      reply.set_content("0", "text/plain");
    });
    // Binding happens here, before the thread starts, so port_ is final by the time Url can be
    // called.
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ < 0) throw std::runtime_error("cannot listen on 127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  // Release must come first: a handler still waiting would keep the listening thread from
  // finishing, and join would hang.
  ~HangingServer() {
    Release();
    server_.stop();
    thread_.join();
  }
  HangingServer(const HangingServer&) = delete;
  HangingServer& operator=(const HangingServer&) = delete;

  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  // Returns at once if the request came before this call, since arrived_ stays set until Rearm.
  void WaitForRequest() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return arrived_; });
  }
  void Release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  // Needed before each measurement: a leftover arrived_ would start the clock before the request
  // is there, and a leftover released_ would let it be answered.
  void Rearm() {
    std::lock_guard lock(mutex_);
    arrived_ = released_ = false;
  }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool arrived_ = false;
  bool released_ = false;
};

double StopMilliseconds(HangingServer& server, bool wake) {
  HttpClient client;
  std::atomic<bool> stop{false};
  client.SetStopCheck([&] { return stop.load(); });
  Clock::time_point asked;
  std::thread stopper([&] {
    server.WaitForRequest();
    asked = Clock::now();
    // The flag is set before Wake, so a client woken at once already finds its stop check true.
    stop = true;
    if (wake) client.Wake();
  });
  std::string outcome = "an answer";
  try {
    client.Get(server.Url());
  } catch (const HttpError& error) {
    outcome = error.what();
  }
  // Taken before the join, so the stopper thread's ending is not counted. The join then makes
  // `asked` safe to read here.
  const Clock::time_point ended = Clock::now();
  stopper.join();
  server.Release();
  // Any other ending, an answer included, would give a time that measures no stop, so it ends the
  // benchmark.
  if (outcome != "the request was stopped")
    throw std::runtime_error("the request ended in " + outcome);
  return std::chrono::duration<double, std::milli>(ended - asked).count();
}

void Report(const char* what, std::vector<double> times) {
  std::sort(times.begin(), times.end());
  // With an even count this is the upper middle value: of 20 times, the 11th smallest. The list
  // must not be empty, which main's check of rounds ensures.
  std::printf("%-18s median %8.3f ms   max %8.3f ms\n", what, times[times.size() / 2],
              times.back());
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 20;
  // atoi gives 0 for text that is no number, so that ends here too.
  if (rounds < 1) {
    std::fprintf(stderr, "usage: stop_latency_bench [rounds]\n");
    return 2;
  }
  try {
    HangingServer server;
    std::vector<double> woken, polled;
    for (int i = 0; i < rounds; ++i) {
      for (const bool wake : {true, false}) {
        server.Rearm();
        (wake ? woken : polled).push_back(StopMilliseconds(server, wake));
      }
    }
    std::printf("%d rounds, a stop asked once the server holds the request\n", rounds);
    Report("with Wake", woken);
    Report("stop check alone", polled);
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "stop_latency_bench: %s\n", error.what());
    return 1;
  }
}
