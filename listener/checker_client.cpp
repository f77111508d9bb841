/*
 * Puts each question through one HTTP client, on the calling thread or on a side thread whose
 * outcome, result or exception, comes back as a queued call on this object's thread. `stopped` is
 * read at both ends: by the transfer through the stop check, and by the queued call before it
 * tells a result.
 */
#include "listener/checker_client.h"

#include <exception>
#include <utility>

CheckerClient::CheckerClient(std::string userAgent) : http(std::move(userAgent)) {
  http.SetStopCheck([this] { return stopped.load(); });
}

CheckerClient::~CheckerClient() {
  // Stopping first keeps the join from waiting out a request in flight; the thread uses this
  // object's members, so it must end before they do.
  Stop();
  if (aside.joinable()) aside.join();
}

std::string CheckerClient::Ask(const SSetupData& setup, uint32_t postId, CheckerQuestion question) {
  http.SetProxy(ProxyFromSetup(setup));
  return http.Get(BuildCheckerRequest(setup, postId, question));
}

template <typename Asking, typename Telling>
void CheckerClient::Aside(Asking ask, Telling tell) {
  // Assigning over a joinable std::thread would terminate the program. With a question still in
  // flight, this join blocks the caller.
  if (aside.joinable()) aside.join();  // it has told its answer and is ending
  aside = std::thread([this, ask = std::move(ask), tell = std::move(tell)] {
    decltype(ask()) result{};
    std::exception_ptr failure;
    try {
      result = ask();
    } catch (...) {
      failure = std::current_exception();  // the window's failure handler tells it
    }
    QMetaObject::invokeMethod(
        this,
        [this, result = std::move(result), failure, tell] {
          if (failure) std::rethrow_exception(failure);
          if (!stopped) tell(result);
        },
        Qt::QueuedConnection);
  });
}

void CheckerClient::AskAside(const SSetupData& setup, uint32_t postId, CheckerQuestion question) {
  Aside(
      [this, setup, postId, question]() -> std::optional<std::string> {
        try {
          return Ask(setup, postId, question);
        } catch (const HttpError&) {
          return std::nullopt;
        }
      },
      [this](const std::optional<std::string>& body) { emit Answered(body); });
}

void CheckerClient::ResolveAside(const SSetupData& setup, const std::string& address) {
  Aside(
      [this, setup, address] {
        try {
          http.SetProxy(ProxyFromSetup(setup));
          // Fetch, unlike Get, does not throw on a status outside 200-299, so ReadResolveAnswer
          // gets the whole answer.
          return ReadResolveAnswer(http.Fetch(BuildResolveRequest(setup, address)));
        } catch (const HttpError& error) {
          return TopicResolution{TopicResolution::Kind::kUnreachable, 0, {}, error.Reason()};
        }
      },
      [this](const TopicResolution& resolution) { emit Resolved(resolution); });
}

void CheckerClient::Stop() {
  // Set before the wake-up: in the other order the transfer could wake, find no stop and sleep
  // again.
  stopped = true;
  http.Wake();
}
