#pragma once
// The one way to ask the checker, for the listener's passes and for the add command: each question
// is built from the settings as they stand when it is asked and goes out over one kept-alive
// connection. The listener asks and waits on its own thread; the window asks aside and hears the
// answer by a signal, so it never waits in an event loop of its own and an exit ends the request
// at once.
#include <QObject>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>

#include "listener/checker_request.h"
#include "listener/http_client.h"
#include "listener/topic_resolution.h"
#include "records/setup_data.h"

class CheckerClient final : public QObject {
  Q_OBJECT

 public:
  // An empty user agent sends no User-Agent header at all.
  explicit CheckerClient(std::string userAgent = {});
  ~CheckerClient() override;

  // The answer's body, on the calling thread; throws HttpError (also once stopped).
  std::string Ask(const SSetupData& setup, uint32_t postId, CheckerQuestion question);
  // The same on a thread of its own; `Answered` follows on this object's thread. One question at
  // a time: the next is asked once the last has been answered.
  void AskAside(const SSetupData& setup, uint32_t postId, CheckerQuestion question);
  // Asks aside for the topic a pasted address names (UTF-8); `Resolved` follows. One question at
  // a time, as above.
  void ResolveAside(const SSetupData& setup, const std::string& address);
  // Aborts a request in flight and every later one; an answer not yet told is dropped. Any thread.
  void Stop();

 signals:
  // The body of a question asked aside, or none when its request failed.
  void Answered(const std::optional<std::string>& body);
  void Resolved(const TopicResolution& resolution);

 private:
  // Runs `ask` on the thread aside; `tell` gets its result on this object's thread unless the
  // client was stopped meanwhile.
  template <typename Asking, typename Telling>
  void Aside(Asking ask, Telling tell);

  HttpClient http;
  std::atomic<bool> stopped{false};
  std::thread aside;
};
