#pragma once
// The background thread that asks the checker for every watched post's reply count, pass after
// pass, and hands each change to the main thread.
#include <QThread>
#include <optional>

#include "listener/http_client.h"
#include "listener/listener_host.h"
#include "listener/post_events.h"

class CListenerThread final : public QThread {
  Q_OBJECT

 public:
  // Frees itself when its run ends.
  explicit CListenerThread(ListenerHost& host);
  ~CListenerThread() override;

  // Asks the run to end and waits for it, carrying out its hand-overs meanwhile. A request in
  // flight is aborted. The object is gone when this returns.
  static void StopAndWait(CListenerThread* listener);

 protected:
  void run() override { Execute(); }

 private:
  void Execute();
  void Pass();
  void CheckPost(size_t index, bool& listEnded);
  void Countdown();
  void OnMainThread(void (CListenerThread::*operation)());

  // Carried out on the main thread while the listener waits.
  void UpdatePost();
  void ShowEvents();
  void ShowCountdown();

  ListenerHost& host;
  HttpClient httpClient;
  std::optional<uint32_t> current;  // postId of the post just asked about
  bool notify = false;
  bool increase = true;
  bool ownAbsorbed = false;
  pe_list events;
  int32_t countdown = 0;
};
