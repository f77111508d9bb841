/*
 * Makes one GET with libcurl and turns the outcome into an EngineReply, or throws EngineFetchError
 * when the transfer itself fails. While curl_easy_perform runs, the callbacks gather the body and
 * a few headers in a Transfer on the caller's stack; the reply is filled from it and from the
 * handle only after success. Each call has its own handle and Transfer, so calls share no state
 * but the caller's stop flag. The helpers read a retry wait, tell redirects and give freed heap
 * memory back.
 */
#include "checker/bridge/engine_fetch.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <memory>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "text/ascii_lowered.h"
#include "text/version.h"

namespace {

constexpr int kConnectSeconds = 10;
// Smaller answers leave too little behind to be worth a trim, which walks the whole heap.
constexpr size_t kTrimAfterBytes = 256 * 1024;
// Longer waits than this are not taken from an engine at their word.
constexpr int kMaxRetryAfterSeconds = 3600;

struct Transfer {
  std::string body;
  std::string retryAfter;
  std::string challenge;
  std::string poweredBy;
  size_t maxBody = 0;
};

size_t KeepBody(char* data, size_t size, size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const size_t bytes = size * count;
  // Returning less than given aborts the transfer.
  if (transfer.body.size() + bytes > transfer.maxBody) return 0;
  // The size was checked before appending, so the body never grows past maxBody; one of exactly
  // maxBody bytes still passes.
  transfer.body.append(data, bytes);
  return bytes;
}

size_t KeepHeaders(char* data, size_t size, size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::string_view line(data, size * count);
  const size_t colon = line.find(':');
  // The status line and the blank line that ends the headers usually have no colon and are passed
  // over. The value keeps its leading space and line end, as in " 120\r\n", and a repeated header
  // replaces the one before.
  if (colon != std::string_view::npos) {
    const std::string name = AsciiLowered(line.substr(0, colon));
    const std::string_view value = line.substr(colon + 1);
    if (name == "retry-after") transfer.retryAfter = value;
    if (name == "cf-mitigated") transfer.challenge = AsciiLowered(value);
    if (name == "x-powered-by") transfer.poweredBy = value;
  }
  // Anything but the full length would make libcurl abort the transfer, so lines of no interest
  // are reported as taken too.
  return line.size();
}

// libcurl asks this about once a second even while nothing arrives; non-zero ends the transfer.
int StopRequested(void* stop, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<std::atomic<bool>*>(stop)->load() ? 1 : 0;
}

}  // namespace

std::string BridgeUserAgent() {
  return std::string("temoscope-checker/") + kProgramVersion;
}

EngineReply FetchFromEngine(const std::string& url, const FetchLimits& limits) {
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) throw EngineFetchError("cannot start a transfer");
  Transfer transfer;
  transfer.maxBody = limits.maxBodyBytes;
  const std::string agent = BridgeUserAgent();
  CURL* handle = curl.get();
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_USERAGENT, agent.c_str());
  curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "");
  // Keeps libcurl from using signals for its timeouts, which would not do in a program that
  // fetches from several threads.
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, long{kConnectSeconds});
  curl_easy_setopt(handle, CURLOPT_TIMEOUT, long{limits.timeoutSeconds});
  // Turns away an answer whose announced length is over the cap; KeepBody counts the bytes that
  // really arrive, for answers that announce none.
  curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(limits.maxBodyBytes));
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, KeepBody);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, KeepHeaders);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
  if (limits.stop) {
    // libcurl calls the progress callback only when NOPROGRESS is off.
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, StopRequested);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, limits.stop);
  }
  const CURLcode result = curl_easy_perform(handle);
  // A body cut short by the cap, the timeout or a stop is dropped here, never returned as if it
  // were whole.
  if (result != CURLE_OK) throw EngineFetchError(curl_easy_strerror(result));
  EngineReply reply;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &reply.status);
  reply.body = std::move(transfer.body);
  reply.retryAfterSeconds = ReadRetryAfter(transfer.retryAfter, std::time(nullptr));
  reply.challenge = transfer.challenge.find("challenge") != std::string::npos;
  const size_t first = transfer.poweredBy.find_first_not_of(" \t");
  const size_t last = transfer.poweredBy.find_last_not_of(" \t\r\n");
  if (first != std::string::npos)
    reply.poweredBy = transfer.poweredBy.substr(first, last + 1 - first);
  const char* text = nullptr;
  // The text is null when the server named no type, and it belongs to the handle, so it is copied
  // before the handle is freed.
  if (curl_easy_getinfo(handle, CURLINFO_CONTENT_TYPE, &text) == CURLE_OK && text) {
    reply.contentType = text;
  }
  // Redirects are not followed by the handle, so libcurl gives here the address it would have gone
  // to, made absolute even if the header's was relative.
  if (curl_easy_getinfo(handle, CURLINFO_REDIRECT_URL, &text) == CURLE_OK && text) {
    reply.location = text;
  }
  return reply;
}

void ReturnFreedMemory([[maybe_unused]] size_t bytes) {
#ifdef __GLIBC__
  if (bytes >= kTrimAfterBytes) malloc_trim(0);
#endif
}

bool IsRedirect(long status) {
  // 300 and 304 are not among them and reach the callers as ordinary answers.
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::optional<int> ReadRetryAfter(std::string_view value, std::time_t now) {
  const auto first = value.find_first_not_of(" \t");
  if (first == std::string_view::npos) return std::nullopt;
  value = value.substr(first, value.find_last_not_of(" \t\r\n") + 1 - first);
  long long seconds = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
  // The number must fill the whole value: "120" gives 120, while a date that begins with its day's
  // digits stops short of the end and is read as a date below.
  if (error == std::errc() && end == value.data() + value.size()) {
    if (seconds < 0) return std::nullopt;
  } else if (error == std::errc::result_out_of_range && value.front() != '-') {
    // Too many digits for a long long still means a long wait, so it becomes the longest one
    // taken.
    seconds = kMaxRetryAfterSeconds;
  } else {
    const std::time_t date = curl_getdate(std::string(value).c_str(), nullptr);
    if (date < 0) return std::nullopt;
    // A date 90 seconds ahead gives 90; one already past gives 0, not a negative wait.
    seconds = std::max<long long>(date - now, 0);
  }
  // Capped before the cast, so the value fits an int: "7200" gives 3600.
  return static_cast<int>(std::min<long long>(seconds, kMaxRetryAfterSeconds));
}
