#include "listener/http_client.h"

#include <algorithm>
#include <climits>
#include <string_view>
#include <utility>

#include "listener/answer_line.h"
#include "listener/curl_library.h"
#include "text/fixed_text.h"

namespace {

// A checker answer is a title or a number; anything this large is not one.
constexpr size_t kMaxBody = 1024 * 1024;
constexpr long kMaxRedirects = 5;
// A checker's reason quoted in the status bar and the tray's tooltip stays this short.
constexpr size_t kLongestReason = 80;

void Require(CURLcode result, const char* what) {
  if (result != CURLE_OK) throw HttpError(std::string(what) + ": " + Curl().easy_strerror(result));
}

void Require(CURLMcode result, const char* what) {
  if (result != CURLM_OK) throw HttpError(std::string(what) + ": " + Curl().multi_strerror(result));
}

// What the user is told of a failed transfer.
const char* ReasonOf(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return "адрес не найден";
    case CURLE_COULDNT_CONNECT:
      return "нет соединения";
    case CURLE_OPERATION_TIMEDOUT:
      return "нет ответа";
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
      return "связь прервана";
    case CURLE_FILESIZE_EXCEEDED:
    case CURLE_WRITE_ERROR:
      return "слишком длинный ответ";
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
      return "ошибка TLS";
    default:
      return "ошибка запроса";
  }
}

long Milliseconds(std::chrono::milliseconds duration) {
  return static_cast<long>(duration.count());
}

// Takes the handle out of the multi handle however the transfer ends. Its connection stays in
// the multi handle's cache when the transfer completed, so the next request reuses it; a
// transfer cut short closes its connection.
class Added final {
 public:
  Added(CURLM* multi, CURL* handle) : multi_(multi), handle_(handle) {
    Require(Curl().multi_add_handle(multi_, handle_), "request");
  }
  ~Added() { Curl().multi_remove_handle(multi_, handle_); }
  Added(const Added&) = delete;
  Added& operator=(const Added&) = delete;

 private:
  CURLM* multi_;
  CURL* handle_;
};

}  // namespace

ProxySettings ProxyFromSetup(const SSetupData& setup) {
  return {FieldText(setup.proxyHost), setup.proxyPort, FieldText(setup.proxyLogin),
          FieldText(setup.proxyPassword)};
}

HttpClient::HttpClient(std::string userAgent, HttpLimits limits)
    : limits_(limits), userAgent_(std::move(userAgent)) {}

void HttpClient::Open() {
  const CurlLibrary& curl = Curl();
  handle_ = curl.easy_init();
  headers_ = curl.slist_append(nullptr, "Accept: text/plain");
  CURLM* multi = curl.multi_init();
  if (!multi || !handle_ || !headers_) {
    if (multi) curl.multi_cleanup(multi);
    Release();
    throw HttpError("libcurl could not create a handle");
  }
  curl.easy_setopt(handle_, CURLOPT_HTTPHEADER, headers_);
  curl.easy_setopt(handle_, CURLOPT_USERAGENT, userAgent_.empty() ? nullptr : userAgent_.c_str());
  curl.easy_setopt(handle_, CURLOPT_NOSIGNAL, 1L);
  curl.easy_setopt(handle_, CURLOPT_ERRORBUFFER, errorText_);
  curl.easy_setopt(handle_, CURLOPT_WRITEFUNCTION, &HttpClient::WriteBody);
  curl.easy_setopt(handle_, CURLOPT_WRITEDATA, this);
  curl.easy_setopt(handle_, CURLOPT_HEADERFUNCTION, &HttpClient::ReadHeader);
  curl.easy_setopt(handle_, CURLOPT_HEADERDATA, this);
  curl.easy_setopt(handle_, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxBody));
  curl.easy_setopt(handle_, CURLOPT_PROTOCOLS_STR, "http,https");
  curl.easy_setopt(handle_, CURLOPT_FOLLOWLOCATION, 1L);
  curl.easy_setopt(handle_, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl.easy_setopt(handle_, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl.easy_setopt(handle_, CURLOPT_CONNECTTIMEOUT_MS, Milliseconds(limits_.connect));
  curl.easy_setopt(handle_, CURLOPT_TIMEOUT_MS, Milliseconds(limits_.total));
  curl.easy_setopt(handle_, CURLOPT_LOW_SPEED_LIMIT, limits_.lowSpeedBytes);
  curl.easy_setopt(handle_, CURLOPT_LOW_SPEED_TIME,
                   static_cast<long>(limits_.lowSpeedTime.count()));
  // The settings are the only configuration: an explicit empty no-proxy list keeps no_proxy
  // in the environment from bypassing a configured proxy.
  curl.easy_setopt(handle_, CURLOPT_NOPROXY, "");
  const std::lock_guard lock(opening_);
  multi_ = multi;
}

HttpClient::~HttpClient() {
  Release();
}

void HttpClient::Release() {
  // Nothing was opened, so libcurl may not even be loaded.
  if (!handle_ && !multi_ && !headers_) return;
  const CurlLibrary& curl = Curl();
  curl.easy_cleanup(handle_);
  if (multi_) curl.multi_cleanup(multi_);
  curl.slist_free_all(headers_);
  handle_ = nullptr;
  multi_ = nullptr;
  headers_ = nullptr;
}

void HttpClient::SetProxy(const ProxySettings& proxy) {
  proxy_ = proxy;
}

void HttpClient::SetStopCheck(std::function<bool()> stopRequested) {
  stopRequested_ = std::move(stopRequested);
}

void HttpClient::Wake() {
  const std::lock_guard lock(opening_);
  if (multi_) Curl().multi_wakeup(multi_);
}

void HttpClient::ApplyProxy() {
  // An empty proxy (rather than none at all) keeps http_proxy and friends from being used.
  Require(Curl().easy_setopt(handle_, CURLOPT_PROXY, proxy_.host.c_str()), "proxy host");
  Require(Curl().easy_setopt(handle_, CURLOPT_PROXYPORT, static_cast<long>(proxy_.port)),
          "proxy port");
  const bool withLogin = !proxy_.login.empty();
  Require(Curl().easy_setopt(handle_, CURLOPT_PROXYUSERNAME,
                             withLogin ? proxy_.login.c_str() : nullptr),
          "proxy login");
  Require(Curl().easy_setopt(handle_, CURLOPT_PROXYPASSWORD,
                             withLogin ? proxy_.password.c_str() : nullptr),
          "proxy password");
  Require(
      Curl().easy_setopt(handle_, CURLOPT_PROXYAUTH, static_cast<unsigned long>(CURLAUTH_BASIC)),
      "proxy authentication");
}

std::string HttpClient::Get(const std::string& url) {
  const long status = Perform(url, nullptr);
  if (status < 200 || status > 299) {
    throw HttpError("HTTP status " + std::to_string(status), FailureReason(status));
  }
  return std::exchange(body_, {});
}

// A checker that says in a line of text why it failed (a bridge whose forum is out of reach) is
// quoted, so the user learns more than a status; a page of markup is not.
std::string HttpClient::FailureReason(long status) const {
  std::string reason = "ответ " + std::to_string(status);
  const char* type = nullptr;
  Curl().easy_getinfo(handle_, CURLINFO_CONTENT_TYPE, &type);
  if (type && std::string_view(type).starts_with("text/plain")) {
    if (const std::string line = AnswerLine(body_, kLongestReason); !line.empty()) {
      reason += ": " + line;
    }
  }
  return reason;
}

HttpAnswer HttpClient::Fetch(const std::string& url) {
  HttpAnswer answer;
  answer.status = Perform(url, &answer.headers);
  answer.body = std::exchange(body_, {});
  return answer;
}

long HttpClient::Perform(const std::string& url, decltype(HttpAnswer::headers)* fields) {
  // libcurl takes a C string: a zero byte would silently shorten the address.
  if (url.find('\0') != std::string::npos) throw HttpError("the address holds a zero byte");
  if (!handle_) Open();
  ApplyProxy();
  Require(Curl().easy_setopt(handle_, CURLOPT_URL, url.c_str()), "address");
  body_.clear();
  bodyTooLarge_ = false;
  errorText_[0] = '\0';
  fields_ = fields;
  const CURLcode result = Transfer();
  fields_ = nullptr;
  if (result != CURLE_OK) throw HttpError(Describe(result), ReasonOf(result));
  long status = 0;
  Curl().easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &status);
  return status;
}

// curl_easy_perform would sleep in its own wait, out of reach of a stop; this wait ends for the
// transfer's sockets, libcurl's timers and Wake alike.
CURLcode HttpClient::Transfer() {
  const Added added(multi_, handle_);
  // libcurl shortens the wait to its next timer, and no request outlives the total limit.
  const int longestWait = static_cast<int>(std::min<long>(Milliseconds(limits_.total), INT_MAX));
  for (;;) {
    if (stopRequested_ && stopRequested_()) {
      throw HttpError("the request was stopped", "запрос прерван");
    }
    int running = 0;
    Require(Curl().multi_perform(multi_, &running), "request");
    if (running == 0) break;
    Require(Curl().multi_poll(multi_, nullptr, 0, longestWait, nullptr), "request");
  }
  int queued = 0;
  const CURLMsg* message = Curl().multi_info_read(multi_, &queued);
  return message && message->msg == CURLMSG_DONE ? message->data.result : CURLE_FAILED_INIT;
}

std::string HttpClient::Describe(CURLcode code) const {
  if (bodyTooLarge_ || code == CURLE_FILESIZE_EXCEEDED) return "the answer is larger than 1 MiB";
  return errorText_[0] != '\0' ? errorText_ : Curl().easy_strerror(code);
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

// Every answer of a redirect chain starts with its status line: only the last one's fields stay.
size_t HttpClient::ReadHeader(char* data, size_t size, size_t count, void* self) {
  auto& client = *static_cast<HttpClient*>(self);
  const size_t bytes = size * count;
  if (!client.fields_) return bytes;
  const std::string_view line(data, bytes);
  const size_t colon = line.find(':');
  if (line.starts_with("HTTP/")) {
    client.fields_->clear();
  } else if (colon != std::string_view::npos) {
    client.fields_->emplace_back(line.substr(0, colon), TrimBlanks(line.substr(colon + 1)));
  }
  return bytes;
}
