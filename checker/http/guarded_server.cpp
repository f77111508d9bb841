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
#include <string>
#include <string_view>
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
// The most a request line, or the block of headers after it, may take, line ends included: the
// library's own limit for the line. Past it the request is refused without reading on.
constexpr size_t kHeadLimit = 8192;
// What one read from the socket takes at most.
constexpr size_t kReadSize = 4096;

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

// How a request's head (its line and headers, up to the blank line) came in.
enum class Head { kWhole, kLineTooLong, kHeadersTooLarge, kEnded };

// A connection's socket whose reads fail once the request's headers are late. The library reads
// a head a byte at a time, a system call each; here the socket is read a block at a time, and
// the head is read whole first, so one too long is refused with no more of it read.
class DeadlineStream final : public httplib::Stream {
 public:
  explicit DeadlineStream(int sock) : sock_(sock) {}

  void NextRequest(Clock::time_point headersDue) {
    headersDue_ = headersDue;
    headersRead_ = false;
  }
  void HeadersRead() { headersRead_ = true; }

  // Whether bytes of a next request are here already, sent along with the last one.
  bool Buffered() const { return taken_ < buffer_.size(); }

  Head ReadHead() {
    buffer_.erase(0, taken_);
    taken_ = 0;
    size_t lineStart = 0;
    size_t headersStart = std::string::npos;  // known once the request line is whole
    while (true) {
      const size_t lineEnd = buffer_.find('\n', lineStart);
      if (lineEnd == std::string::npos) {
        if (headersStart == std::string::npos && buffer_.size() > kHeadLimit) {
          return Head::kLineTooLong;
        }
        if (headersStart != std::string::npos && buffer_.size() - headersStart > kHeadLimit) {
          return Head::kHeadersTooLarge;
        }
        if (Fill() <= 0) return Head::kEnded;
        continue;
      }
      const std::string_view line(buffer_.data() + lineStart, lineEnd + 1 - lineStart);
      lineStart = lineEnd + 1;
      if (headersStart == std::string::npos) {
        if (lineStart > kHeadLimit) return Head::kLineTooLong;
        headersStart = lineStart;
      } else if (lineStart - headersStart > kHeadLimit) {
        return Head::kHeadersTooLarge;
      } else if (line == "\r\n" || line == "\n") {
        return Head::kWhole;
      }
    }
  }

  bool is_readable() const override { return Buffered() || Ready(sock_, POLLIN, WaitMs()); }
  bool is_writable() const override { return Ready(sock_, POLLOUT, kIoTime.count()); }
  ssize_t read(char* ptr, size_t size) override {
    if (!Buffered()) {
      buffer_.clear();
      taken_ = 0;
      const ssize_t got = Fill();
      if (got <= 0) return got;
    }
    const size_t given = std::min(size, buffer_.size() - taken_);
    std::copy_n(buffer_.data() + taken_, given, ptr);
    taken_ += given;
    return static_cast<ssize_t>(given);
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
  // One read from the socket onto the end of the buffer: what recv gives, -1 when late.
  ssize_t Fill() {
    if (!Ready(sock_, POLLIN, WaitMs())) return -1;
    const size_t had = buffer_.size();
    buffer_.resize(had + kReadSize);
    ssize_t got;
    do {
      got = recv(sock_, buffer_.data() + had, kReadSize, 0);
    } while (got < 0 && errno == EINTR);
    buffer_.resize(had + static_cast<size_t>(std::max<ssize_t>(got, 0)));
    return got;
  }
  void Name(int (*name)(int, sockaddr*, socklen_t*), std::string& ip, int& port) const {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (name(sock_, reinterpret_cast<sockaddr*>(&address), &length) != 0) return;
    std::tie(ip, port) = Address(address);
  }

  int sock_;
  Clock::time_point headersDue_;
  bool headersRead_ = false;
  std::string buffer_;  // read from the socket, the library's reads not yet given all of it
  size_t taken_ = 0;    // how much of the buffer they were given
};

// The answer to a head refused for its size; the connection is closed after it.
void Refuse(httplib::Stream& stream, Head head) {
  const std::string_view status =
      head == Head::kLineTooLong ? "414 URI Too Long" : "431 Request Header Fields Too Large";
  const std::string why = head == Head::kLineTooLong ? "the request line is too long\n"
                                                     : "the request headers are too large\n";
  const std::string answer = "HTTP/1.1 " + std::string(status) +
                             "\r\nConnection: close\r\nContent-Type: text/plain\r\n"
                             "Content-Length: " +
                             std::to_string(why.size()) + "\r\n\r\n" + why;
  stream.write(answer.data(), answer.size());
}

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
    bool ready = stream.Buffered();
    while (!ready && is_running() && Clock::now() < idleUntil) {
      ready = Ready(sock, POLLIN, kStopCheck.count());
    }
    if (!ready) break;
    stream.NextRequest(std::min(due, Clock::now() + kHeaderTime));
    const Head head = stream.ReadHead();
    if (head == Head::kEnded) break;
    if (head != Head::kWhole) {
      Refuse(stream, head);
      break;
    }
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
