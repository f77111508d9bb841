#pragma once
// A cpp-httplib server on 127.0.0.1 (or any host) with a thread of its own, as both faces of
// temoscope-checker serve: the stand-in forum and the bridge to a forum engine.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

class GuardedServer;
namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

// "http://host:port", an IPv6 host in brackets.
std::string BaseUrlOf(const std::string& host, int port);

using HttpHandler = std::function<void(const httplib::Request&, httplib::Response&)>;

class HttpService final {
 public:
  // `log`, when set, gets one line per request, from the server's threads.
  HttpService(std::string host, int port, std::function<void(const std::string&)> log);
  ~HttpService();
  HttpService(const HttpService&) = delete;
  HttpService& operator=(const HttpService&) = delete;

  // Answers GET of exactly `path`; register before Start().
  void Get(const std::string& path, HttpHandler handler);
  // Answers GET of any path ending in `path`, the part in front of it in the request's
  // matches[1] ("" for `path` itself).
  void GetUnder(const std::string& path, HttpHandler handler);
  // Binds and serves on a thread of its own; throws std::runtime_error when it cannot bind, a
  // port in use by another server included.
  void Start();
  void Stop();
  int Port() const { return port_; }
  // The start of every address this server answers.
  std::string BaseUrl() const;
  // Every request received so far, counted before it is answered.
  uint64_t RequestCount() const { return requests_; }

 private:
  std::string host_;
  int wantedPort_;
  std::unique_ptr<GuardedServer> server_;
  std::thread thread_;
  int port_ = 0;
  std::atomic<uint64_t> requests_{0};
};
