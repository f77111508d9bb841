// A program pass over 200 topics through the bridge at one engine request a second, once the
// bridge has seen each topic: how long the slowest answer took, and how fast the engine was
// asked at its busiest.
//
// The engine is a Discourse stand-in on 127.0.0.1 that notes when each request came. The bridge
// first sees every topic (at one a second, about 200 s); then two passes ask each topic's count
// as the program's listener does, one at once and one after the cache time, when every answer is
// due for a refresh that the engine's pace keeps far behind.
//
// Prints "slowest_answer_ms N" and "engine_per_second_busiest N", the most requests a second
// over any ten in a row.
//
// usage: bridge_pass_bench [topics]   (200 by default)
#include <curl/curl.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "checker/bridge/bridge_server.h"
#include "checker/bridge/engine_fetch.h"
#include "checker/engines/engine_list.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::seconds;

constexpr int kCacheSeconds = 60;
constexpr size_t kRun = 10;

class FakeDiscourse {
 public:
  FakeDiscourse() {
    server_.Get(
        R"(/t/(\d+)\.json)", [this](const httplib::Request& request, httplib::Response& response) {
          {
            std::lock_guard guard(lock_);
            times_.push_back(Clock::now());
          }
          const int id = std::stoi(request.matches[1]);
          response.set_content(R"({"title":"Тема )" + std::to_string(id) + R"(","posts_count":)" +
                                   std::to_string(id % 50 + 1) + "}",
                               "application/json");
        });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~FakeDiscourse() {
    server_.stop();
    thread_.join();
  }
  std::string Forum() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // The most requests a second over any kRun requests in a row.
  double BusiestRate() {
    std::lock_guard guard(lock_);
    double busiest = 0;
    for (size_t i = 0; i + kRun <= times_.size(); ++i) {
      const double span = std::chrono::duration<double>(times_[i + kRun - 1] - times_[i]).count();
      busiest = std::max(busiest, (kRun - 1) / span);
    }
    return busiest;
  }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex lock_;
  std::vector<Clock::time_point> times_;
};

// One pass: each topic's count, in order; the slowest answer in ms, or -1 when one failed.
double Pass(httplib::Client& client, int topics) {
  double slowest = 0;
  for (int id = 1; id <= topics; ++id) {
    const auto start = Clock::now();
    const auto result =
        client.Get("/forums/post_test.php?post_id=" + std::to_string(id) + "&how_many");
    if (!result || result->status != 200) return -1;
    slowest =
        std::max(slowest, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  return slowest;
}

}  // namespace

int main(int argc, char** argv) {
  const int topics = argc > 1 ? std::atoi(argv[1]) : 200;
  curl_global_init(CURL_GLOBAL_DEFAULT);
  FakeDiscourse engine;
  BridgeServer bridge(
      ServedChecker{}, [](const std::string& url) { return FetchFromEngine(url, FetchLimits{}); },
      BridgeOptions{.engine = EngineByName("discourse"),
                    .site = {engine.Forum()},
                    .cacheSeconds = kCacheSeconds,
                    .listingSeconds = 0});
  bridge.Start();
  httplib::Client client(bridge.BaseUrl());
  client.set_read_timeout(seconds(70));

  // Seeing every topic: a topic never seen waits a while for its first answer, then is asked
  // again in the next round.
  while (Pass(client, topics) < 0) {
  }
  const auto seen = Clock::now();
  double slowest = Pass(client, topics);
  std::this_thread::sleep_until(seen + seconds(kCacheSeconds + 1));
  const double later = Pass(client, topics);
  slowest = later < 0 || slowest < 0 ? -1 : std::max(slowest, later);
  std::printf("slowest_answer_ms %.1f\n", slowest);
  std::printf("engine_per_second_busiest %.2f\n", engine.BusiestRate());
  return slowest < 0 ? 1 : 0;
}
