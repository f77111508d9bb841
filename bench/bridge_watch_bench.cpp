// How fresh and how polite the bridge's watch is: 100 topics of a Discourse stand-in on
// 127.0.0.1 that gets replies at random moments, asked by a program every interval, under three
// designs side by side:
//   listing  the engine's listing read once a listing span; only moved topics asked, the rest
//            rechecked hourly
//   ahead    no listing: each topic refreshed just before the program's next ask
//   asked    no listing, nothing ahead: a topic refreshed when an ask finds it a cache time old
//            (the design before the other two)
//
// Time runs faster than the clock, every span divided by a scale and the rate multiplied by it,
// so that an hour takes a minute; the figures are given back in the forum's own seconds.
//   freshness   interval 60, cache 60, listing 60, rate 1, scale 10; 50 replies on 50 topics:
//               from each reply to the first ask whose answer carries it, median and worst.
//               At one request a second a pass over 100 topics takes 100 s, longer than the
//               interval, so the same is measured over 30 topics (25 replies) as "fresh30"
//   politeness  interval 300, cache 60, listing 60, recheck 3600, rate 1, scale 60; 10 replies
//               in the second hour: the forum's requests in that hour, all and the listing's
//
// Prints "fresh_median_s_DESIGN N", "fresh_worst_s_DESIGN N", the same with "fresh30",
// "requests_per_hour_DESIGN N" and "listing_requests_per_hour_DESIGN N".
#include <curl/curl.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "checker/bridge/engine_fetch.h"
#include "checker/bridge/engine_topics.h"
#include "checker/engines/engine_list.h"

namespace {

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

constexpr int kPerPage = 30;  // Discourse's /latest page

std::string IsoTime(int64_t at) {
  const std::time_t time = at;
  std::tm utc{};
  gmtime_r(&time, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S.000Z", &utc);
  return text;
}

int64_t WallNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

struct Requests {
  int listing = 0;
  int topic = 0;
};

// Discourse's topics and its /latest listing, newest activity first with the pinned topic 1 at
// the head of the first page; each request counted.
class FakeForum {
 public:
  explicit FakeForum(uint32_t topics) {
    for (uint32_t id = 1; id <= topics; ++id) {
      topics_[id] = {static_cast<int>(id % 40 + 1), WallNow() - 86400 - id * 600};
    }
    server_.Get(R"(/t/(\d+)\.json)", [this](const httplib::Request& request, auto& response) {
      std::lock_guard guard(lock_);
      topicRequests_.push_back(Clock::now());
      const uint32_t id = std::stoul(request.matches[1]);
      response.set_content(R"({"title":"Тема )" + std::to_string(id) + R"(","posts_count":)" +
                               std::to_string(topics_.at(id).posts) + "}",
                           "application/json");
    });
    server_.Get("/latest.json", [this](const httplib::Request& request, auto& response) {
      std::lock_guard guard(lock_);
      listingRequests_.push_back(Clock::now());
      const int page = request.has_param("page") ? std::stoi(request.get_param_value("page")) : 0;
      response.set_content(Latest(page), "application/json");
    });
    server_.set_tcp_nodelay(true);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~FakeForum() {
    server_.stop();
    thread_.join();
  }
  std::string Address() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // A reply to the topic; the count it now has.
  int Reply(uint32_t id) {
    std::lock_guard guard(lock_);
    Topic& topic = topics_.at(id);
    topic.lastPost = WallNow();
    return ++topic.posts - 1;
  }
  // The requests that came from `from` until before `to`.
  Requests Counted(Clock::time_point from, Clock::time_point to) {
    std::lock_guard guard(lock_);
    const auto within = [&](const std::vector<Clock::time_point>& times) {
      return static_cast<int>(std::count_if(times.begin(), times.end(),
                                            [&](auto at) { return at >= from && at < to; }));
    };
    return {within(listingRequests_), within(topicRequests_)};
  }

 private:
  struct Topic {
    int posts;
    int64_t lastPost;
  };
  std::string Latest(int page) const {
    std::vector<std::pair<int64_t, uint32_t>> order;
    for (const auto& [id, topic] : topics_) {
      if (id != 1) order.emplace_back(topic.lastPost, id);
    }
    std::sort(order.rbegin(), order.rend());
    order.insert(order.begin(), {topics_.at(1).lastPost, 1});
    std::string body = R"({"topic_list":{"topics":[)";
    const size_t first = static_cast<size_t>(page) * kPerPage;
    for (size_t i = first; i < order.size() && i < first + kPerPage; ++i) {
      const uint32_t id = order[i].second;
      const Topic& topic = topics_.at(id);
      if (i != first) body += ",";
      body += R"({"id":)" + std::to_string(id) + R"(,"posts_count":)" +
              std::to_string(topic.posts) + R"(,"highest_post_number":)" +
              std::to_string(topic.posts) + R"(,"last_posted_at":")" + IsoTime(topic.lastPost) +
              R"(","bumped_at":")" + IsoTime(topic.lastPost) + R"(","pinned":)" +
              (id == 1 ? "true" : "false") + "}";
    }
    return body + "]}}";
  }

  mutable std::mutex lock_;
  std::map<uint32_t, Topic> topics_;
  std::vector<Clock::time_point> topicRequests_;
  std::vector<Clock::time_point> listingRequests_;
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
};

struct Design {
  const char* name;
  bool listing;
  bool ahead;
};

struct Spans {  // in the forum's seconds
  int interval, cache, listing, recheck, scale;
  uint32_t topics;
  int settle;  // passes go on this long after the warm-up before anything is measured
};

// One design's run: the program's passes while replies come at the moments given (in the
// forum's seconds after the warm-up); the reply delays seen, and the requests from the warm-up's
// end for `length`.
struct Run {
  std::vector<double> delays;
  Requests requests;
};

Run Watch(const Design& design, const Spans& spans, const std::vector<double>& replyAt,
          double length) {
  FakeForum forum(spans.topics);
  const double scale = spans.scale;
  const BridgeOptions options{.engine = EngineByName("discourse"),
                              .site = {forum.Address()},
                              .cacheSeconds = static_cast<int>(spans.cache / scale),
                              .requestsPerSecond = scale,
                              .listingSeconds = design.listing ? int(spans.listing / scale) : 0,
                              .recheckSeconds = static_cast<int>(spans.recheck / scale),
                              .refreshAhead = design.ahead};
  EngineTopics topics(options,
                      [](const std::string& url) { return FetchFromEngine(url, FetchLimits{}); });
  const auto interval =
      std::chrono::duration_cast<Clock::duration>(Seconds(spans.interval / scale));

  // Warm-up: three passes, so that every topic is seen and its askers' pace is known, and the
  // settling time, so that what is counted is the watch's steady pace.
  auto passAt = Clock::now();
  const auto settled = passAt + 3 * interval +
                       std::chrono::duration_cast<Clock::duration>(Seconds(spans.settle / scale));
  for (; passAt < settled; passAt += interval) {
    std::this_thread::sleep_until(passAt);
    for (uint32_t id = 1; id <= spans.topics; ++id) topics.Get(id);
  }
  const auto start = passAt;

  // Replies on topics 2, 3, ...: when each came and the count it made.
  std::atomic<bool> done = false;
  std::mutex lock;
  std::map<uint32_t, std::pair<Clock::time_point, int>> pending;
  std::thread replies([&] {
    for (size_t i = 0; i < replyAt.size() && !done; ++i) {
      std::this_thread::sleep_until(
          start + std::chrono::duration_cast<Clock::duration>(Seconds(replyAt[i] / scale)));
      const uint32_t id = static_cast<uint32_t>(i + 2);
      std::lock_guard guard(lock);
      pending[id] = {Clock::now(), forum.Reply(id)};
    }
  });
  Run run;
  const auto end = start + std::chrono::duration_cast<Clock::duration>(Seconds(length / scale));
  for (; passAt < end; passAt += interval) {
    std::this_thread::sleep_until(passAt);
    for (uint32_t id = 1; id <= spans.topics; ++id) {
      const TopicAnswer answer = topics.Get(id);
      std::lock_guard guard(lock);
      const auto reply = pending.find(id);
      if (reply == pending.end() || answer.state.facts.replies < reply->second.second) continue;
      run.delays.push_back(Seconds(Clock::now() - reply->second.first).count() * scale);
      pending.erase(reply);
    }
  }
  done = true;
  replies.join();
  run.requests = forum.Counted(start, end);
  // A reply never seen counts as seen at the end.
  for (const auto& [id, reply] : pending) {
    run.delays.push_back(Seconds(Clock::now() - reply.first).count() * scale);
  }
  return run;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? -1 : values[values.size() / 2];
}

std::vector<double> RandomMoments(size_t count, double span, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> moment(0, span);
  std::vector<double> moments(count);
  for (double& at : moments) at = moment(random);
  std::sort(moments.begin(), moments.end());
  return moments;
}

}  // namespace

int main() {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  const Design designs[] = {
      {"listing", true, true}, {"ahead", false, true}, {"asked", false, false}};
  struct Scenario {
    std::string name;
    Spans spans;
    std::vector<double> replies;
    double length;
  };
  // Replies over ten minutes, then two more passes to see the last of them; and an hour.
  const Scenario scenarios[] = {
      {"fresh", {60, 60, 60, 3600, 10, 100, 0}, RandomMoments(50, 600, 1), 720},
      {"fresh30", {60, 60, 60, 3600, 10, 30, 0}, RandomMoments(25, 600, 3), 720},
      {"polite", {300, 60, 60, 3600, 60, 100, 3600}, RandomMoments(10, 3600, 2), 3600},
  };
  std::vector<std::thread> threads;
  std::map<std::string, Run> runs;
  std::mutex lock;
  for (const Scenario& scenario : scenarios) {
    for (const Design& design : designs) {
      threads.emplace_back([&, design] {
        Run run = Watch(design, scenario.spans, scenario.replies, scenario.length);
        std::lock_guard guard(lock);
        runs[scenario.name + "_" + design.name] = std::move(run);
      });
    }
  }
  for (std::thread& thread : threads) thread.join();
  for (const Design& design : designs) {
    for (const char* fresh : {"fresh", "fresh30"}) {
      const Run& run = runs[fresh + std::string("_") + design.name];
      std::printf("%s_median_s_%s %.1f\n", fresh, design.name, Median(run.delays));
      std::printf("%s_worst_s_%s %.1f\n", fresh, design.name,
                  *std::max_element(run.delays.begin(), run.delays.end()));
    }
    const Requests& polite = runs[std::string("polite_") + design.name].requests;
    std::printf("requests_per_hour_%s %d\n", design.name, polite.listing + polite.topic);
    std::printf("listing_requests_per_hour_%s %d\n", design.name, polite.listing);
  }
  return 0;
}
