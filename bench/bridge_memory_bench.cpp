// What the bridge (a real temoscope-checker --config process) costs in memory and threads.
//
// Memory: 40 forums, each on a port of its own on 127.0.0.1, answer every topic with a hostile
// page: a megabyte of 10,000 JSON-LD postings. The bridge's resident memory is read at rest, then
// each forum's first five topics are asked at once from 40 clients, and once every answer came
// and the bridge has used no processor time for two seconds (the pages it queued are read), the
// resident memory and the peak are read again (/proc/PID/status). The answers' statuses go to
// stderr: a topic the bridge refused at once (503) cost it no page.
//
// Threads: a bridge.conf of 1,000 forums, half with their engine named and half to search for
// it; the bridge's threads are counted (/proc/PID/task) two seconds after it listens.
//
// Prints "resting_kb N", "after_burst_kb N", "peak_kb N" and "threads_1000_forums N".
//
// usage: bridge_memory_bench TEMOSCOPE_CHECKER
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr int kForums = 40;
constexpr int kTopics = 5;
constexpr int kBlocks = 10000;

std::string HostilePage(int port) {
  std::string page = "<html><head><title>t</title>";
  for (int i = 0; i < kBlocks; ++i) {
    page += R"(<script type="application/ld+json">{"@type":"DiscussionForumPosting",)"
            R"("headline":"Posting )" +
            std::to_string(i) + R"(","commentCount":)" + std::to_string(i) +
            R"(,"url":"http://127.0.0.1:)" + std::to_string(port) + "/x/" + std::to_string(i) +
            "\"}</script>\n";
  }
  return page + "</head><body></body></html>";
}

class HostileForum {
 public:
  HostileForum() {
    port_ = server_.bind_to_any_port("127.0.0.1");
    page_ = HostilePage(port_);
    server_.Get(".*", [this](const httplib::Request&, httplib::Response& response) {
      response.set_content(page_, "text/html; charset=utf-8");
    });
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~HostileForum() {
    server_.stop();
    thread_.join();
  }
  std::string Forum() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::string page_;
  std::thread thread_;
};

// temoscope-checker --config FILE, until destroyed.
class Bridge {
 public:
  Bridge(const std::string& program, const std::string& config) {
    int out[2];
    if (pipe(out) != 0) std::exit(1);
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      close(out[0]);
      execl(program.c_str(), program.c_str(), "--config", config.c_str(), "--port", "0", "--rate",
            "100", "--cache", "0", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    FILE* lines = fdopen(out[0], "r");
    char line[4096];
    while (fgets(line, sizeof line, lines)) {
      const std::string text = line;
      if (text.rfind("listening on ", 0) == 0) {
        url_ = text.substr(13, text.size() - 14);
        break;
      }
    }
    // The rest of what it says is read away, so that it never blocks on a full pipe.
    reader_ = std::thread([lines] {
      char rest[4096];
      while (fgets(rest, sizeof rest, lines)) {
      }
      fclose(lines);
    });
    if (url_.empty()) std::exit(1);
  }
  ~Bridge() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    reader_.join();
  }
  const std::string& Url() const { return url_; }
  long CpuTicks() const {
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string field;
    long ticks = 0;
    // utime and stime are the 14th and 15th fields; the name (2nd) holds no space here.
    for (int i = 1; i <= 15 && stat >> field; ++i) {
      if (i >= 14) ticks += std::stol(field);
    }
    return ticks;
  }
  long StatusKb(const std::string& field) const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string name;
    long value = 0;
    while (status >> name) {
      if (name == field + ":") {
        status >> value;
        return value;
      }
    }
    return -1;
  }
  // Until the bridge used no processor time for two seconds: the pages it queued are read.
  void WaitUntilIdle() const {
    long last = -1;
    for (int still = 0; still < 2;) {
      std::this_thread::sleep_for(1s);
      const long now = CpuTicks();
      still = now == last ? still + 1 : 0;
      last = now;
    }
  }
  long Threads() const {
    long count = 0;
    for ([[maybe_unused]] const auto& task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid_) + "/task")) {
      ++count;
    }
    return count;
  }

 private:
  pid_t pid_ = 0;
  std::string url_;
  std::thread reader_;
};

struct Statuses {
  std::mutex lock;
  std::map<std::string, int> counts;
};

std::string Folder() {
  std::string pattern = std::filesystem::temp_directory_path() / "bridge-memory.XXXXXX";
  if (!mkdtemp(pattern.data())) std::exit(1);
  return pattern;
}

void Write(const std::string& path, const std::string& text) {
  std::ofstream(path) << text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bridge_memory_bench TEMOSCOPE_CHECKER\n");
    return 2;
  }
  const std::string folder = Folder();
  {
    std::vector<std::unique_ptr<HostileForum>> forums;
    std::string config;
    for (int i = 0; i < kForums; ++i) {
      forums.push_back(std::make_unique<HostileForum>());
      const std::string forum = forums.back()->Forum();
      config += forum + " schema topic-url=" + forum + "/t/{id}\n";
    }
    Write(folder + "/hostile.conf", config);
    Bridge bridge(argv[1], folder + "/hostile.conf");
    std::this_thread::sleep_for(1s);
    const long resting = bridge.StatusKb("VmRSS");
    Statuses statuses;
    std::vector<std::thread> clients;
    for (const auto& forum : forums) {
      // The forum's path on the bridge: its address without "http:/".
      std::string path = forum->Forum().erase(0, 6);
      path += "/forums/post_test.php?post_id=";
      clients.emplace_back([&bridge, &statuses, path] {
        httplib::Client client(bridge.Url());
        client.set_read_timeout(60s);
        for (int id = 1; id <= kTopics; ++id) {
          const auto answer = client.Get(path + std::to_string(id) + "&how_many");
          std::lock_guard guard(statuses.lock);
          ++statuses.counts[answer ? std::to_string(answer->status) + " " + answer->body : "none"];
        }
      });
    }
    for (auto& client : clients) client.join();
    bridge.WaitUntilIdle();
    // What the bridge answered, so that a figure made of refusals is seen as one.
    for (const auto& [answer, count] : statuses.counts) {
      std::fprintf(stderr, "%d answers: %s", count, answer.c_str());
    }
    std::printf("resting_kb %ld\nafter_burst_kb %ld\npeak_kb %ld\n", resting,
                bridge.StatusKb("VmRSS"), bridge.StatusKb("VmHWM"));
  }
  std::string config;
  for (int i = 0; i < 500; ++i) {
    config += "http://127.0.0.1:9/named" + std::to_string(i) + " discourse\n";
    config += "http://127.0.0.1:9/found" + std::to_string(i) + "\n";
  }
  Write(folder + "/many.conf", config);
  {
    Bridge bridge(argv[1], folder + "/many.conf");
    std::this_thread::sleep_for(2s);
    std::printf("threads_1000_forums %ld\n", bridge.Threads());
  }
  std::filesystem::remove_all(folder);
  return 0;
}
