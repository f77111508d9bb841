#include "listener/http_client.h"

#include <utility>

#include "text/fixed_text.h"

namespace {

// A checker answer is a title or a number; anything this large is not one.
constexpr size_t kMaxBody = 1024 * 1024;
constexpr long kMaxRedirects = 5;
constexpr long kConnectTimeoutSeconds = 30;
// A connection that moves no byte for a minute is dead; without this one such connection
// would stop all checking for ever.
constexpr long kLowSpeedBytes = 1;
constexpr long kLowSpeedSeconds = 60;

void InitCurlOnce() {
  // curl_global_init is not thread-safe; a function-local static runs it exactly once.
  static const CURLcode result = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (result != CURLE_OK) throw HttpError("libcurl could not be initialised");
}

void Require(CURLcode result, const char* what) {
  if (result != CURLE_OK) throw HttpError(std::string(what) + ": " + curl_easy_strerror(result));
}

}  // namespace

ProxySettings ProxyFromSetup(const SSetupData& setup) {
  return {FieldText(setup.proxyHost), setup.proxyPort, FieldText(setup.proxyLogin),
          FieldText(setup.proxyPassword)};
}

HttpClient::HttpClient(std::string userAgent) : userAgent_(std::move(userAgent)) {
  InitCurlOnce();
  handle_ = curl_easy_init();
  if (!handle_) throw HttpError("libcurl could not create a handle");
  headers_ = curl_slist_append(nullptr, "Accept: text/plain");
  if (!headers_) {
    curl_easy_cleanup(handle_);
    throw HttpError("libcurl could not store a header");
  }
  curl_easy_setopt(handle_, CURLOPT_HTTPHEADER, headers_);
  curl_easy_setopt(handle_, CURLOPT_USERAGENT, userAgent_.empty() ? nullptr : userAgent_.c_str());
  curl_easy_setopt(handle_, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle_, CURLOPT_ERRORBUFFER, errorText_);
  curl_easy_setopt(handle_, CURLOPT_WRITEFUNCTION, &HttpClient::WriteBody);
  curl_easy_setopt(handle_, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(handle_, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(handle_, CURLOPT_XFERINFOFUNCTION, &HttpClient::OnProgress);
  curl_easy_setopt(handle_, CURLOPT_XFERINFODATA, this);
  curl_easy_setopt(handle_, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxBody));
  curl_easy_setopt(handle_, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle_, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(handle_, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(handle_, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle_, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  curl_easy_setopt(handle_, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedBytes);
  curl_easy_setopt(handle_, CURLOPT_LOW_SPEED_TIME, kLowSpeedSeconds);
  // The settings are the only configuration: an explicit empty no-proxy list keeps no_proxy
  // in the environment from bypassing a configured proxy.
  curl_easy_setopt(handle_, CURLOPT_NOPROXY, "");
}

HttpClient::~HttpClient() {
  curl_easy_cleanup(handle_);
  curl_slist_free_all(headers_);
}

void HttpClient::SetProxy(const ProxySettings& proxy) {
  proxy_ = proxy;
}

void HttpClient::SetStopCheck(std::function<bool()> stopRequested) {
  stopRequested_ = std::move(stopRequested);
}

void HttpClient::ApplyProxy() {
  // An empty proxy (rather than none at all) keeps http_proxy and friends from being used.
  Require(curl_easy_setopt(handle_, CURLOPT_PROXY, proxy_.host.c_str()), "proxy host");
  Require(curl_easy_setopt(handle_, CURLOPT_PROXYPORT, static_cast<long>(proxy_.port)),
          "proxy port");
  const bool withLogin = !proxy_.login.empty();
  Require(
      curl_easy_setopt(handle_, CURLOPT_PROXYUSERNAME, withLogin ? proxy_.login.c_str() : nullptr),
      "proxy login");
  Require(curl_easy_setopt(handle_, CURLOPT_PROXYPASSWORD,
                           withLogin ? proxy_.password.c_str() : nullptr),
          "proxy password");
  Require(curl_easy_setopt(handle_, CURLOPT_PROXYAUTH, static_cast<unsigned long>(CURLAUTH_BASIC)),
          "proxy authentication");
}

std::string HttpClient::Get(const std::string& url) {
  // libcurl takes a C string: a zero byte would silently shorten the address.
  if (url.find('\0') != std::string::npos) throw HttpError("the address holds a zero byte");
  ApplyProxy();
  Require(curl_easy_setopt(handle_, CURLOPT_URL, url.c_str()), "address");
  body_.clear();
  bodyTooLarge_ = false;
  errorText_[0] = '\0';
  const CURLcode result = curl_easy_perform(handle_);
  if (result != CURLE_OK) throw HttpError(Describe(result));
  long status = 0;
  curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &status);
  if (status < 200 || status > 299) throw HttpError("HTTP status " + std::to_string(status));
  return std::exchange(body_, {});
}

std::string HttpClient::Describe(CURLcode code) const {
  if (bodyTooLarge_ || code == CURLE_FILESIZE_EXCEEDED) return "the answer is larger than 1 MiB";
  if (code == CURLE_ABORTED_BY_CALLBACK) return "the request was stopped";
  return errorText_[0] != '\0' ? errorText_ : curl_easy_strerror(code);
}

size_t HttpClient::WriteBody(char* data, size_t size, size_t count, void* self) {
  auto& client = *static_cast<HttpClient*>(self);
  const size_t bytes = size * count;
  if (client.body_.size() + bytes > kMaxBody) {
    client.bodyTooLarge_ = true;
    return 0;  // anything but `bytes` makes libcurl abort the transfer
  }
  client.body_.append(data, bytes);
  return bytes;
}

int HttpClient::OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto& client = *static_cast<HttpClient*>(self);
  return client.stopRequested_ && client.stopRequested_() ? 1 : 0;
}
