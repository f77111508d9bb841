#pragma once
// GET requests to the checker over libcurl. One client keeps its connection alive between
// requests; it is used by one thread at a time, except Wake, which any thread may call.
#include <curl/curl.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "listener/http_answer.h"
#include "listener/http_error.h"
#include "records/setup_data.h"

struct ProxySettings {
  std::string host;  // empty: connect directly, whatever the environment says
  int32_t port = 0;
  std::string login;  // empty: no proxy authentication
  std::string password;
};

ProxySettings ProxyFromSetup(const SSetupData& setup);

// Neither a dead nor a trickling checker may hold up all checking for long.
struct HttpLimits {
  std::chrono::milliseconds connect = std::chrono::seconds(30);
  std::chrono::milliseconds total = std::chrono::seconds(60);
  // A transfer moving fewer bytes than this over lowSpeedTime is abandoned; 0 turns it off.
  long lowSpeedBytes = 1;
  std::chrono::seconds lowSpeedTime{60};
};

class HttpClient final {
 public:
  // An empty user agent sends no User-Agent header at all. libcurl is loaded and set up by the
  // first request: a program with nothing to ask carries none of its memory.
  explicit HttpClient(std::string userAgent = {}, HttpLimits limits = {});
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Used from the next request on.
  void SetProxy(const ProxySettings& proxy);
  // Asked on the requesting thread as a request starts and whenever it wakes: for network
  // activity, for one of libcurl's timers (at least once a second while the no-progress limit is
  // on) or for Wake. True aborts the request.
  void SetStopCheck(std::function<bool()> stopRequested);
  // Makes a request in flight ask the stop check at once. Safe to call from any thread while
  // the client exists.
  void Wake();
  // The response body, byte for byte; throws HttpError, also for a status outside 200-299.
  std::string Get(const std::string& url);
  // The status, header fields and body of any answer, under the same limits; throws HttpError
  // when none arrives.
  HttpAnswer Fetch(const std::string& url);

 private:
  static size_t WriteBody(char* data, size_t size, size_t count, void* self);
  static size_t ReadHeader(char* data, size_t size, size_t count, void* self);
  // Runs the request and gives the final status; the fields are kept in `fields` if given.
  long Perform(const std::string& url, decltype(HttpAnswer::headers)* fields);
  void Open();
  void Release();
  void ApplyProxy();
  CURLcode Transfer();
  std::string Describe(CURLcode code) const;
  std::string FailureReason(long status) const;

  HttpLimits limits_;
  std::mutex opening_;  // Wake may come from another thread while the first request opens
  CURLM* multi_ = nullptr;
  CURL* handle_ = nullptr;
  curl_slist* headers_ = nullptr;
  std::string userAgent_;
  ProxySettings proxy_;
  std::function<bool()> stopRequested_;
  std::string body_;
  decltype(HttpAnswer::headers)* fields_ = nullptr;
  bool bodyTooLarge_ = false;
  char errorText_[CURL_ERROR_SIZE] = {};
};
