#include "checker/http/http_service.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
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

// ":" and a port's digits.
bool IsPort(std::string_view text) {
  return text.size() >= 2 && text.size() <= 6 && text.front() == ':' &&
         std::all_of(text.begin() + 1, text.end(), [](unsigned char c) { return std::isdigit(c); });
}

// The host a Host header names, lowered and without its port ("[::1]:80" gives "::1"); none
// for anything but one name or address with an optional port, such as "127.0.0.1:80@evil".
std::optional<std::string> HostName(std::string_view header) {
  std::string_view host;
  std::string_view port;
  if (header.starts_with('[')) {
    const size_t close = header.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = header.substr(1, close - 1);
    port = header.substr(close + 1);
    in6_addr v6{};
    if (inet_pton(AF_INET6, std::string(host).c_str(), &v6) != 1) return std::nullopt;
  } else {
    host = header.substr(0, header.find(':'));
    port = header.substr(host.size());
    const bool name = std::all_of(host.begin(), host.end(), [](unsigned char c) {
      return std::isalnum(c) || c == '.' || c == '-';
    });
    if (host.empty() || !name) return std::nullopt;
  }
  if (!port.empty() && !IsPort(port)) return std::nullopt;
  return AsciiLowered(host);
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

enum class HostCheck { kServed, kForeign, kMalformed };

// A web page the user visits may reach a local address under a name of its own (DNS
// rebinding); a Host header that names anything but this machine's loopback, or the address
// the user chose, is such a page. One the server could read otherwise than a proxy or a
// browser did, doubled or with more than a host and port in it, is no request of the program.
HostCheck CheckHost(const httplib::Request& request, const std::string& ownHost) {
  const size_t headers = request.get_header_value_count("Host");
  if (headers == 0) {
    return request.version == "HTTP/1.0" ? HostCheck::kServed : HostCheck::kMalformed;
  }
  const auto host = HostName(request.get_header_value("Host"));
  if (headers > 1 || !host) return HostCheck::kMalformed;
  const bool own = IsLoopback(*host) || *host == AsciiLowered(ownHost) || IsAnyAddress(ownHost);
  return own ? HostCheck::kServed : HostCheck::kForeign;
}

// A request a web page made the browser send: the program sends neither header, and a browser
// marks the clicks the program hands it, typed addresses and bookmarks "none".
bool FromAWebPage(const httplib::Request& request) {
  if (request.has_header("Origin")) return true;
  for (size_t i = 0; i < request.get_header_value_count("Sec-Fetch-Site"); ++i) {
    const std::string site = AsciiLowered(request.get_header_value("Sec-Fetch-Site", i));
    if (site != "none" && site != "same-origin") return true;
  }
  return false;
}

httplib::Server::HandlerResponse Refused(httplib::Response& response, int status,
                                         const std::string& why) {
  response.status = status;
  response.set_content(why, "text/plain");
  return httplib::Server::HandlerResponse::Handled;
}

}  // namespace

HttpService::HttpService(std::string host, int port, std::function<void(const std::string&)> log)
    : host_(std::move(host)), wantedPort_(port), server_(std::make_unique<GuardedServer>()) {
  server_->set_tcp_nodelay(true);
  server_->set_keep_alive_max_count(kRequestsPerConnection);
  server_->set_pre_routing_handler(
      [this](const httplib::Request& request, httplib::Response& response) {
        ++requests_;
        // Refused before any route, so none of them queues a thing for such a request.
        switch (CheckHost(request, host_)) {
          case HostCheck::kMalformed:
            return Refused(response, 400, "name one host, and optionally its port\n");
          case HostCheck::kForeign:
            return Refused(response, 403, "this service answers only to its own address\n");
          case HostCheck::kServed:
            break;
        }
        if (FromAWebPage(request)) {
          return Refused(response, 403, "this service answers the program, not web pages\n");
        }
        return httplib::Server::HandlerResponse::Unhandled;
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
