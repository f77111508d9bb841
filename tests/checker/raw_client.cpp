/*
 * Opens loopback TCP connections for tests and collects the bytes that come back until the peer
 * closes or a deadline passes. The one-call status helper chains the other steps: connect, send,
 * read, parse, close. Whoever connects directly owns the descriptor and must close it.
 */
#include "checker/raw_client.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include "listener/local_servers.h"

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

int Connect(int port) {
  const int sock = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  EXPECT_EQ(connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  return sock;
}

RawAnswer AnswerWithin(int sock, std::chrono::milliseconds wait) {
  RawAnswer answer;
  const auto until = Clock::now() + wait;
  while (!answer.closed) {
    pollfd fd{sock, POLLIN, 0};
    // Taken anew each round, so arriving bytes do not restart the wait. A past deadline is clamped
    // to 0, as poll takes a negative timeout for no limit.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    if (poll(&fd, 1, static_cast<int>(std::max<int64_t>(left.count(), 0))) <= 0) break;
    char bytes[4096];
    const ssize_t got = recv(sock, bytes, sizeof bytes, 0);
    if (got > 0) answer.bytes.append(bytes, static_cast<size_t>(got));
    // An orderly end (0) and a receive error (-1) both count as closed.
    answer.closed = got <= 0;
  }
  return answer;
}

bool ClosedWithin(int sock, std::chrono::milliseconds wait) {
  return AnswerWithin(sock, wait).closed;
}

int StatusOf(const std::string& answer) {
  if (answer.rfind("HTTP/1.", 0) != 0 || answer.size() < 12) return 0;
  // In "HTTP/1.1 200" the code starts at offset 9 and ends at 12, hence the least length.
  return std::stoi(answer.substr(9, 3));
}

int StatusFor(int port, const std::string& request) {
  const int sock = Connect(port);
  SendAll(sock, request);
  const int status = StatusOf(AnswerWithin(sock, std::chrono::seconds(10)).bytes);
  close(sock);
  return status;
}
