#pragma once
// Servers on 127.0.0.1 for the network tests: a cpp-httplib server on a thread, and a raw TCP
// listener for misbehaviour that a well-made server library would not produce.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// A port that was free a moment ago: nothing listens there.
int UnusedPort();

class LocalHttpServer final {
 public:
  // Register handlers on server() before Start().
  LocalHttpServer();
  ~LocalHttpServer();
  httplib::Server& server() { return server_; }
  void Start();
  std::string Url(const std::string& path) const;

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
};

// Accepts connections and hands each to `serve` on the accepting thread; the socket is closed
// when `serve` returns.
class RawServer final {
 public:
  explicit RawServer(std::function<void(int socket)> serve);
  ~RawServer();
  std::string Url(const std::string& path) const;
  int Connections() const { return connections_; }

 private:
  int listener_ = -1;
  int port_ = 0;
  std::atomic<int> connections_{0};
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

void SendAll(int socket, const std::string& bytes);
// Sends one byte at a time, `gap` apart, until all are sent or the peer is gone.
void Trickle(int socket, const std::string& bytes, std::chrono::milliseconds gap);
// Reads up to the end of the request head.
std::string ReadRequestHead(int socket);
// Waits until the peer closes the connection, at most ten seconds.
void WaitForClose(int socket);
