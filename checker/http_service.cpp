/*
 * Runs a cpp-httplib server on a thread of its own, counting its requests and optionally logging
 * them. Get adds routes, Start binds on the caller's thread and then gives the accept loop to the
 * new one, and Stop, which the destructor also runs, ends that loop and joins. A request meets the
 * counting hook before its route.
 */
#include "checker/http_service.h"

#include <httplib.h>

#include <chrono>
#include <stdexcept>
#include <string_view>

namespace {

// Kept-alive connections serve a whole listener pass, however many topics it watches.
constexpr size_t kRequestsPerConnection = 100000;

// cpp-httplib takes routes as regular expressions; ours are plain paths.
std::string ExactRoute(const std::string& path) {
  std::string pattern;
  for (const char c : path) {
    // Each special character gets a backslash: "/a.php" becomes "/a\.php", so the dot matches only
    // a dot.
    if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) pattern += '\\';
    pattern += c;
  }
  return pattern;
}

}  // namespace

HttpService::HttpService(std::string host, int port, std::function<void(const std::string&)> log)
    : host_(std::move(host)), wantedPort_(port), server_(std::make_unique<httplib::Server>()) {
  server_->set_tcp_nodelay(true);
  server_->set_keep_alive_max_count(kRequestsPerConnection);
  server_->set_pre_routing_handler([this](const httplib::Request&, httplib::Response&) {
    ++requests_;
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

void HttpService::Start() {
  // Port 0 takes whatever port the system gives; a failure of either call leaves a negative port_.
  port_ = wantedPort_ == 0 ? server_->bind_to_any_port(host_)
                           : (server_->bind_to_port(host_, wantedPort_) ? wantedPort_ : -1);
  if (port_ < 0) {
    throw std::runtime_error("cannot listen on " + host_ + ":" + std::to_string(wantedPort_));
  }
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // stop() does nothing until the accept loop runs, so Stop() must not come before that.
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void HttpService::Stop() {
  // Nothing to stop before Start() or after an earlier Stop(), so the destructor can follow an
  // explicit call.
  if (!thread_.joinable()) return;
  server_->stop();
  thread_.join();
}

std::string HttpService::BaseUrl() const {
  return "http://" + host_ + ":" + std::to_string(port_);
}
