#pragma once
// GET requests to the checker over libcurl. One client keeps its connection alive between
// requests; it is used by one thread at a time.
#include <curl/curl.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include "settings/setup_data.h"

// Anything that keeps a request from giving a body: no connection, a proxy refusal, a status
// outside 200-299, a broken or oversized transfer, an address libcurl refuses, a stop request.
class HttpError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ProxySettings {
  std::string host;  // empty: connect directly, whatever the environment says
  int32_t port = 0;
  std::string login;  // empty: no proxy authentication
  std::string password;
};

ProxySettings ProxyFromSetup(const SSetupData& setup);

class HttpClient final {
 public:
  // An empty user agent sends no User-Agent header at all.
  explicit HttpClient(std::string userAgent = {});
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Used from the next request on.
  void SetProxy(const ProxySettings& proxy);
  // Polled from the requesting thread while a request runs; true aborts the request at once.
  void SetStopCheck(std::function<bool()> stopRequested);
  // The response body, byte for byte; throws HttpError.
  std::string Get(const std::string& url);

 private:
  static size_t WriteBody(char* data, size_t size, size_t count, void* self);
  static int OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
  void ApplyProxy();
  std::string Describe(CURLcode code) const;

  CURL* handle_ = nullptr;
  curl_slist* headers_ = nullptr;
  std::string userAgent_;
  ProxySettings proxy_;
  std::function<bool()> stopRequested_;
  std::string body_;
  bool bodyTooLarge_ = false;
  char errorText_[CURL_ERROR_SIZE] = {};
};
