/*
 * Provides the loopback servers and socket helpers that network tests talk to. Both servers take a
 * port picked by the system and serve on a thread of their own, which the destructor joins. The
 * raw server hands each accepted socket to a callback, which can shape its replies with the
 * sending and reading helpers.
 */
#include "listener/local_servers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

namespace {

int ListenOnLoopback(int& port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // The port is still 0 here, so bind() lets the kernel choose a free one, and getsockname() then
  // reads the choice back.
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(fd, 16) != 0 || getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("cannot listen on 127.0.0.1");
  }
  port = ntohs(address.sin_port);
  return fd;
}

std::string LoopbackUrl(int port, const std::string& path) {
  return "http://127.0.0.1:" + std::to_string(port) + path;
}

}  // namespace

int UnusedPort() {
  int port = 0;
  close(ListenOnLoopback(port));
  return port;
}

LocalHttpServer::LocalHttpServer() {
  server_.set_tcp_nodelay(true);
}

LocalHttpServer::~LocalHttpServer() {
  // Without a successful Start() there is no thread, so there is nothing to stop or join.
  if (!thread_.joinable()) return;
  server_.stop();
  thread_.join();
}

void LocalHttpServer::Start() {
  port_ = server_.bind_to_any_port("127.0.0.1");
  if (port_ < 0) throw std::runtime_error("cannot listen on 127.0.0.1");
  // Start() returns only once the server reports that it runs, so a request or stop() right after
  // it meets a live server.
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

std::string LocalHttpServer::Url(const std::string& path) const {
  return LoopbackUrl(port_, path);
}

RawServer::RawServer(std::function<void(int socket)> serve) {
  listener_ = ListenOnLoopback(port_);
  thread_ = std::thread([this, serve = std::move(serve)] {
    while (!stopping_) {
      pollfd waiting{listener_, POLLIN, 0};
      // The 50 ms limit lets the loop look at stopping_ again even when nobody connects.
      if (poll(&waiting, 1, 50) <= 0) continue;
      const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) continue;
      // Counted before serving, so a connection still in progress is included.
      ++connections_;
      serve(connection);
      close(connection);
    }
  });
}

RawServer::~RawServer() {
  stopping_ = true;
  // Waits for a running `serve` to return. The listener is closed only afterwards, because the
  // loop still polls it.
  thread_.join();
  close(listener_);
}

std::string RawServer::Url(const std::string& path) const {
  return LoopbackUrl(port_, path);
}

void SendAll(int socket, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    // MSG_NOSIGNAL turns a vanished peer into an error return instead of a SIGPIPE that would end
    // the test program.
    const ssize_t n = send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<size_t>(n);
  }
}

void Trickle(int socket, const std::string& bytes, std::chrono::milliseconds gap) {
  for (const char byte : bytes) {
    std::this_thread::sleep_for(gap);
    if (send(socket, &byte, 1, MSG_NOSIGNAL) != 1) return;
  }
}

std::string ReadRequestHead(int socket) {
  std::string head;
  char byte = 0;
  // Reading single bytes leaves a request body unread in the socket. If the peer closes early, the
  // part received so far is returned.
  while (head.find("\r\n\r\n") == std::string::npos && recv(socket, &byte, 1, 0) == 1) {
    head += byte;
  }
  return head;
}

void WaitForClose(int socket) {
  char buffer[256];
  for (int i = 0; i < 100; ++i) {
    pollfd waiting{socket, POLLIN, 0};
    // Data that arrives is thrown away; recv() giving 0 (closed) or less (error) ends the wait.
    if (poll(&waiting, 1, 100) > 0 && recv(socket, buffer, sizeof buffer, 0) <= 0) return;
  }
}
