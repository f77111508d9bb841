#include "checker/http/http_service.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "checker/http/guarded_server.h"
#include "text/ascii_lowered.h"

namespace {

// Kept-alive connections serve a whole listener pass, however many topics it watches.
constexpr size_t kRequestsPerConnection = 100000;

// cpp-httplib takes routes as regular expressions; ours are plain paths.
std::string ExactRoute(const std::string& path) {
  std::string pattern;
  for (const char c : path) {
    if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) pattern += '\\';
    pattern += c;
  }
  return pattern;
}

// The host of a Host header: "[::1]:80" gives "::1", "localhost:80" "localhost".
std::string HostName(std::string_view header) {
  if (!header.empty() && header.front() == '[') {
    return AsciiLowered(header.substr(1, header.find(']') - 1));
  }
  return AsciiLowered(header.substr(0, header.find(':')));
}

bool IsLoopback(const std::string& host) {
  in_addr v4{};
  in6_addr v6{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
  return host == "localhost";
}

bool IsAnyAddress(const std::string& host) {
  return host == "0.0.0.0" || host == "::";
}

}  // namespace

HttpService::HttpService(std::string host, int port, std::function<void(const std::string&)> log)
    : host_(std::move(host)), wantedPort_(port), server_(std::make_unique<GuardedServer>()) {
  server_->set_tcp_nodelay(true);
  server_->set_keep_alive_max_count(kRequestsPerConnection);
  server_->set_pre_routing_handler(
      [this](const httplib::Request& request, httplib::Response& response) {
        ++requests_;
        if (ServesHost(request.get_header_value("Host"))) {
          return httplib::Server::HandlerResponse::Unhandled;
        }
        response.status = 403;
        response.set_content("this service answers only to its own address\n", "text/plain");
        return httplib::Server::HandlerResponse::Handled;
      });
  if (log) {
    server_->set_logger(
        [log = std::move(log)](const httplib::Request& request, const httplib::Response& response) {
          log(request.method + " " + request.target + " " + std::to_string(response.status));
        });
  }
}

HttpService::~HttpService() {
  Stop();
}

void HttpService::Get(const std::string& path, HttpHandler handler) {
  server_->Get(ExactRoute(path), std::move(handler));
}

void HttpService::GetUnder(const std::string& path, HttpHandler handler) {
  server_->Get("(.*)" + ExactRoute(path), std::move(handler));
}

// A web page the user visits may reach a local address under a name of its own (DNS
// rebinding); a Host header that names anything but this machine's loopback, or the address
// the user chose, is such a page.
bool HttpService::ServesHost(const std::string& header) const {
  const std::string host = HostName(header);
  return header.empty() || IsLoopback(host) || host == AsciiLowered(host_) || IsAnyAddress(host_);
}

void HttpService::Start() {
  errno = 0;
  port_ = wantedPort_ == 0 ? server_->bind_to_any_port(host_)
                           : (server_->bind_to_port(host_, wantedPort_) ? wantedPort_ : -1);
  if (port_ < 0) {
    const std::string why = errno == EADDRINUSE ? "address already in use"
                            : errno != 0        ? std::strerror(errno)
                                                : "not an address of this machine";
    throw std::runtime_error("cannot listen on " + BaseUrl().substr(7, std::string::npos) + ": " +
                             why);
  }
  server_->WidenBacklog();
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // stop() does nothing until the accept loop runs, so Stop() must not come before that.
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void HttpService::Stop() {
  if (!thread_.joinable()) return;
  server_->stop();
  thread_.join();
}

std::string HttpService::BaseUrl() const {
  return BaseUrlOf(host_, port_ < 0 ? wantedPort_ : port_);
}

std::string BaseUrlOf(const std::string& host, int port) {
  const std::string name = host.find(':') == std::string::npos ? host : "[" + host + "]";
  return "http://" + name + ":" + std::to_string(port);
}
