#include "checker/http/guarded_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <tuple>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Threads that serve connections, and connections open or waiting for one at most.
constexpr size_t kThreads = 16;
constexpr size_t kMaxConnections = 64;
// A request's line and headers arrive within this time of the connection or of its first byte.
constexpr milliseconds kHeaderTime{5000};
// Reads of anything after the headers, and writes, wait at most this long for the socket.
constexpr milliseconds kIoTime{5000};
// How often a connection waiting for its next request looks whether the server stops.
constexpr milliseconds kStopCheck{50};

// When the connection now served was accepted, and whether it is one too many.
struct Admission {
  Clock::time_point accepted;
  bool refused = false;
};
thread_local Admission tAdmission;

class ConnectionQueue final : public httplib::TaskQueue {
 public:
  ConnectionQueue() : pool_(kThreads) {}
  void enqueue(std::function<void()> fn) override {
    const Admission admission{Clock::now(), ++open_ > kMaxConnections};
    if (admission.refused) {
      // Closed right here in the accepting thread: one too many never waits for a thread.
      tAdmission = admission;
      fn();
      --open_;
      return;
    }
    pool_.enqueue([this, fn = std::move(fn), admission] {
      tAdmission = admission;
      fn();
      --open_;
    });
  }
  void shutdown() override { pool_.shutdown(); }

 private:
  httplib::ThreadPool pool_;
  std::atomic<size_t> open_{0};
};

int MillisecondsUntil(Clock::time_point when) {
  const auto left = std::chrono::duration_cast<milliseconds>(when - Clock::now()).count();
  return static_cast<int>(std::max<int64_t>(left, 0));
}

bool Ready(int sock, short events, int timeoutMs) {
  pollfd fd{sock, events, 0};
  int result;
  do {
    result = poll(&fd, 1, timeoutMs);
  } while (result < 0 && errno == EINTR);
  return result > 0;
}

std::pair<std::string, int> Address(const sockaddr_storage& address) {
  char text[INET6_ADDRSTRLEN] = "";
  if (address.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
    inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
    return {text, ntohs(v6.sin6_port)};
  }
  const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
  inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
  return {text, ntohs(v4.sin_port)};
}

// A connection's socket whose reads fail once the request's headers are late.
class DeadlineStream final : public httplib::Stream {
 public:
  explicit DeadlineStream(int sock) : sock_(sock) {}

  void NextRequest(Clock::time_point headersDue) {
    headersDue_ = headersDue;
    headersRead_ = false;
  }
  void HeadersRead() { headersRead_ = true; }

  bool is_readable() const override { return Ready(sock_, POLLIN, WaitMs()); }
  bool is_writable() const override { return Ready(sock_, POLLOUT, kIoTime.count()); }
  ssize_t read(char* ptr, size_t size) override {
    if (!is_readable()) return -1;
    ssize_t got;
    do {
      got = recv(sock_, ptr, size, 0);
    } while (got < 0 && errno == EINTR);
    return got;
  }
  ssize_t write(const char* ptr, size_t size) override {
    if (!is_writable()) return -1;
    ssize_t sent;
    do {
      sent = send(sock_, ptr, size, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    return sent;
  }
  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    Name(getpeername, ip, port);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    Name(getsockname, ip, port);
  }
  socket_t socket() const override { return sock_; }

 private:
  int WaitMs() const { return headersRead_ ? kIoTime.count() : MillisecondsUntil(headersDue_); }
  void Name(int (*name)(int, sockaddr*, socklen_t*), std::string& ip, int& port) const {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (name(sock_, reinterpret_cast<sockaddr*>(&address), &length) != 0) return;
    std::tie(ip, port) = Address(address);
  }

  int sock_;
  Clock::time_point headersDue_;
  bool headersRead_ = false;
};

}  // namespace

GuardedServer::GuardedServer() {
  new_task_queue = [] { return new ConnectionQueue; };
  // The library's default also sets SO_REUSEPORT, which lets a second server share the port and
  // take half of the requests.
  set_socket_options([](socket_t sock) {
    const int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
}

void GuardedServer::WidenBacklog() {
  ::listen(svr_sock_, SOMAXCONN);
}

bool GuardedServer::process_and_close_socket(socket_t sock) {
  DeadlineStream stream(sock);
  bool served = !tAdmission.refused;
  Clock::time_point due = tAdmission.accepted + kHeaderTime;
  for (size_t left = keep_alive_max_count_; served && left > 0 && is_running(); --left) {
    // The next request, if one comes before the connection has been idle too long.
    const auto idleUntil = Clock::now() + std::chrono::seconds(keep_alive_timeout_sec_);
    bool ready = false;
    while (!ready && is_running() && Clock::now() < idleUntil) {
      ready = Ready(sock, POLLIN, kStopCheck.count());
    }
    if (!ready) break;
    stream.NextRequest(std::min(due, Clock::now() + kHeaderTime));
    bool closed = false;
    served = process_request(stream, left == 1, closed,
                             [&stream](httplib::Request&) { stream.HeadersRead(); });
    if (closed) break;
    due = Clock::time_point::max();
  }
  shutdown(sock, SHUT_RDWR);
  close(sock);
  return served;
}
