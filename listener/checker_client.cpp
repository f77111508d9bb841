#include "listener/checker_client.h"

#include <exception>
#include <utility>

CheckerClient::CheckerClient(std::string userAgent) : http(std::move(userAgent)) {
  http.SetStopCheck([this] { return stopped.load(); });
}

CheckerClient::~CheckerClient() {
  Stop();
  if (aside.joinable()) aside.join();
}

std::string CheckerClient::Ask(const SSetupData& setup, uint32_t postId, CheckerQuestion question) {
  http.SetProxy(ProxyFromSetup(setup));
  return http.Get(BuildCheckerRequest(setup, postId, question));
}

void CheckerClient::AskAside(const SSetupData& setup, uint32_t postId, CheckerQuestion question) {
  if (aside.joinable()) aside.join();  // it has told its answer and is ending
  aside = std::thread([this, setup, postId, question] {
    std::optional<std::string> body;
    std::exception_ptr failure;
    try {
      body = Ask(setup, postId, question);
    } catch (const HttpError&) {
    } catch (...) {
      failure = std::current_exception();  // the window's failure handler tells it
    }
    QMetaObject::invokeMethod(
        this,
        [this, body = std::move(body), failure] {
          if (failure) std::rethrow_exception(failure);
          if (!stopped) emit Answered(body);
        },
        Qt::QueuedConnection);
  });
}

void CheckerClient::Stop() {
  stopped = true;
  http.Wake();
}
