#pragma once
// The background thread that asks the checker for every watched post's reply count, pass after
// pass, and hands each change to the main thread.
#include <QThread>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "listener/http_client.h"
#include "listener/listener_host.h"
#include "listener/post_events.h"

class CListenerThread final : public QThread {
  Q_OBJECT

 public:
  explicit CListenerThread(ListenerHost& host);
  ~CListenerThread() override;

  // Asks the run to end: a request in flight is aborted and the countdown ends at once.
  void Stop();
  // Stops the run and waits for its end, carrying out its hand-overs meanwhile.
  void StopAndWait();

 protected:
  void run() override { Execute(); }

 private:
  void Execute();
  void Pass();
  void CheckPost(size_t index, bool& listEnded);
  void Countdown();
  // One countdown step, cut short by a stop.
  void SleepOneSecond();
  void OnMainThread(void (CListenerThread::*operation)());

  // Carried out on the main thread while the listener waits.
  void UpdatePost();
  void ShowEvents();
  void ShowCountdown();

  ListenerHost& host;
  HttpClient httpClient;
  std::optional<PostSerial> current;  // the post just asked about
  bool notify = false;
  bool increase = true;
  bool ownAbsorbed = false;
  pe_list events;
  int32_t countdown = 0;
  std::mutex stopMutex;
  std::condition_variable stopSignal;
};
