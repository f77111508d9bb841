// How long the listener takes for one pass over 1,000 watched posts, against what libcurl alone
// needs for the same 1,000 count requests on one kept-alive handle.
//
// Both talk to one CheckerServer on 127.0.0.1 whose counts equal the posts', so a pass changes
// nothing and hands nothing over but ShowEvents and the time the next pass is due. A pass is timed
// from its start (the listener's start, or the due time it told) to the moment its ShowEvents
// hand-over reaches the main thread. The floor runs on the main thread right then, while the
// listener sleeps the second until its next pass, so the two never compete for the CPU and
// alternate round by round.
//
// usage: listener_pass_bench [rounds]   (7 by default)
#include <curl/curl.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/post_list_model.h"
#include "checker/demo/checker_server.h"
#include "listener/Listener_thread_unit.h"
#include "listener/checker_request.h"
#include "records/setup_file.h"
#include "text/fixed_text.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPosts = 1000;
constexpr uint32_t kFirstPostId = 120000;
constexpr double kTargetRatio = 1.15;

int32_t RepliesOf(int index) {
  return index * 7 % 300;
}

std::string WriteTopics(const QString& folder) {
  const std::string path = (folder + "/topics.txt").toStdString();
  std::ofstream file(path);
  for (int i = 0; i < kPosts; ++i) {
    file << kFirstPostId + i << '\t' << RepliesOf(i) << "\tТема номер " << i << '\n';
  }
  if (!file.flush()) throw std::runtime_error("cannot write " + path);
  return path;
}

double Milliseconds(Clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The same requests as the listener's, and nothing else: one easy handle, the connection kept
// alive, the same Accept header and the same direct route.
class BareCurlLoop final {
 public:
  explicit BareCurlLoop(std::vector<std::string> urls) : urls_(std::move(urls)) {
    handle_ = curl_easy_init();
    headers_ = curl_slist_append(nullptr, "Accept: text/plain");
    if (!handle_ || !headers_) throw std::runtime_error("libcurl could not be set up");
    curl_easy_setopt(handle_, CURLOPT_HTTPHEADER, headers_);
    curl_easy_setopt(handle_, CURLOPT_PROXY, "");  // as the listener: never a proxy from the env
    curl_easy_setopt(handle_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle_, CURLOPT_WRITEFUNCTION, &BareCurlLoop::Keep);
    curl_easy_setopt(handle_, CURLOPT_WRITEDATA, &body_);
  }
  ~BareCurlLoop() {
    curl_easy_cleanup(handle_);
    curl_slist_free_all(headers_);
  }
  BareCurlLoop(const BareCurlLoop&) = delete;
  BareCurlLoop& operator=(const BareCurlLoop&) = delete;

  double RunMilliseconds() {
    const auto start = Clock::now();
    for (const std::string& url : urls_) {
      body_.clear();
      curl_easy_setopt(handle_, CURLOPT_URL, url.c_str());
      if (curl_easy_perform(handle_) != CURLE_OK) throw std::runtime_error("floor request failed");
    }
    return Milliseconds(Clock::now() - start);
  }

 private:
  static size_t Keep(char* data, size_t size, size_t count, void* body) {
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
  }

  std::vector<std::string> urls_;
  std::string body_;
  CURL* handle_ = nullptr;
  curl_slist* headers_ = nullptr;
};

// A main window that shows nothing but keeps the list's model, which takes the listener's
// answers: it notes when a pass starts and ends, and runs a floor round after each pass, while the
// listener waits for the next.
class TimingHost final {
 public:
  TimingHost(BareCurlLoop& floor, int rounds, const SSetupData& setup, PostList posts)
      : floor_(floor), rounds_(rounds), model_(setup) {
    model_.Fill(std::move(posts));
    const auto changed = [this] { ++changes_; };
    QObject::connect(&model_, &QAbstractItemModel::dataChanged, changed);
    QObject::connect(&model_, &PostListModel::HintWanted, changed);
  }

  void Connect(CListenerThread& listener) {
    ConnectListener(model_, listener);
    QObject::connect(&listener, &CListenerThread::PassDue,
                     [this](Clock::time_point due) { PassStarted(due); });
    QObject::connect(&listener, &CListenerThread::PassEnded, [this] { PassEnded(); });
  }

  void PassStarted(Clock::time_point when) {
    passStart_ = when;
    waitingForPassEnd_ = true;
  }
  // The end of a pass reaches the main thread after all its answers, which the model has taken.
  void PassEnded() {
    if (!waitingForPassEnd_ || Done()) return;
    waitingForPassEnd_ = false;
    passTimes_.push_back(Milliseconds(Clock::now() - passStart_));
    floorTimes_.push_back(floor_.RunMilliseconds());
    if (Done()) QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
  }

  bool Done() const { return static_cast<int>(floorTimes_.size()) >= rounds_; }
  int Changes() const { return changes_; }
  const std::vector<double>& PassTimes() const { return passTimes_; }
  const std::vector<double>& FloorTimes() const { return floorTimes_; }

 private:
  BareCurlLoop& floor_;
  const int rounds_;
  PostListModel model_;
  Clock::time_point passStart_;
  bool waitingForPassEnd_ = false;
  int changes_ = 0;
  std::vector<double> passTimes_;
  std::vector<double> floorTimes_;
};

SSetupData BenchSetup(const CheckerServer& server) {
  SSetupData setup;
  ApplySetupDefaults(setup);
  const CheckerOptions& options = server.Options();
  StoreField(setup.checkerUrl, server.BaseUrl() + options.checkerPath);
  StoreField(setup.checkerPostVar, options.postVar);
  StoreField(setup.nameKey, options.nameKey);
  StoreField(setup.repliesKey, options.repliesKey);
  setup.interval = 0;  // one second between passes
  return setup;
}

PostList AllTopics() {
  PostList posts;
  for (int i = 0; i < kPosts; ++i) {
    auto post = std::make_unique<WatchedPost>();
    StoreField(post->info.name, "topic");
    post->info.postId = kFirstPostId + i;
    post->info.replies = RepliesOf(i);
    post->info.lastViewed = RepliesOf(i);
    posts.push_back(std::move(post));
  }
  return posts;
}

std::vector<std::string> CountRequests(const SSetupData& setup, const PostList& posts) {
  std::vector<std::string> urls;
  for (const auto& post : posts) {
    urls.push_back(BuildCheckerRequest(setup, post->info.postId, CheckerQuestion::kReplies));
  }
  return urls;
}

void Report(const TimingHost& host, uint64_t requests) {
  const double pass = Median(host.PassTimes());
  const double floor = Median(host.FloorTimes());
  const double ratio = pass / floor;
  std::printf("machine: %u cores; %d posts, %zu rounds, %llu requests served\n",
              std::thread::hardware_concurrency(), kPosts, host.FloorTimes().size(),
              static_cast<unsigned long long>(requests));
  std::printf("listener pass   (median): %8.1f ms  (%.1f us a post)\n", pass, pass * 1000 / kPosts);
  std::printf("bare libcurl    (median): %8.1f ms  (%.1f us a request)\n", floor,
              floor * 1000 / kPosts);
  std::printf("ratio: %.3f  target <= %.2f: %s\n", ratio, kTargetRatio,
              ratio <= kTargetRatio ? "met" : "MISSED");
  std::printf("passes:");
  for (double t : host.PassTimes()) std::printf(" %.1f", t);
  std::printf("\nfloor: ");
  for (double t : host.FloorTimes()) std::printf(" %.1f", t);
  std::printf("\n");
}

int Run(int rounds) {
  QTemporaryDir folder;
  if (!folder.isValid()) throw std::runtime_error("no temporary folder");
  CheckerOptions options;
  options.topicsFile = WriteTopics(folder.path());
  CheckerServer server(options);
  server.Start();

  const SSetupData setup = BenchSetup(server);
  PostList posts = AllTopics();
  BareCurlLoop floor(CountRequests(setup, posts));
  TimingHost host(floor, rounds, setup, std::move(posts));

  auto listener = std::make_unique<CListenerThread>();
  listener->SetSettings(setup);
  host.Connect(*listener);
  host.PassStarted(Clock::now());
  listener->start();
  QCoreApplication::exec();
  listener->StopAndWait();

  if (host.Changes() != 0) throw std::runtime_error("a pass changed something; counts differ");
  if (host.PassTimes().size() != host.FloorTimes().size()) {
    throw std::runtime_error("passes and floor rounds do not pair up");
  }
  Report(host, server.RequestCount());
  return host.PassTimes().size() == static_cast<size_t>(rounds) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 7;
  if (rounds < 1) {
    std::fprintf(stderr, "usage: listener_pass_bench [rounds]\n");
    return 2;
  }
  try {
    return Run(rounds);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "listener_pass_bench: %s\n", error.what());
    return 1;
  }
}
