#pragma once
// The background thread that asks the checker for every watched post's reply count, pass after
// pass, and hands each change to the main thread. It never waits for the main thread: each
// hand-over is a queued call carrying what it needs, carried out there in the order sent.
#include <QThread>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "listener/http_client.h"
#include "listener/outage_watch.h"
#include "listener/post_check.h"
#include "listener/post_events.h"
#include "listener/watch_state.h"

class CListenerThread final : public QThread {
  Q_OBJECT

 public:
  explicit CListenerThread(WatchState& watch);
  ~CListenerThread() override;

  // Asks the run to end: a request in flight is aborted and the countdown ends at once.
  void Stop();
  // Stops the run, waits for its end and carries out the hand-overs it has sent.
  void StopAndWait();

 signals:
  // Emitted on the main thread by the hand-overs, in the order the listener found the changes.
  void PostUpdated(WatchedPost& post);  // its replies, time and own-expected changed
  void PostUnseen(WatchedPost& post);   // it has news the user has not seen
  void NewsChanged();                   // which posts have unseen news may have changed
  void SaveWanted();
  // A popup of the pass; the popups of a pass come one after another.
  void HintWanted(const std::string& url, const std::string& text, std::optional<PostSerial> post,
                  bool clickable, int picture);
  void CountdownChanged(const std::string& text);
  // The checker is out of reach: since when and why, UTF-8; empty once it answers again.
  void OutageChanged(const std::string& text);

 protected:
  void run() override { Execute(); }

 private:
  void Execute();
  void Pass();
  void CheckPost(size_t index, bool& listEnded);
  // The notice of a change, made with the record as the change left it. Under `PostsLock`.
  static SPostEventInfo EventOf(const WatchedPost& post, const SSetupData& setup,
                                const CountChange& change);
  void TellOutage();
  void Countdown();
  // One countdown step, cut short by a stop.
  void SleepOneSecond();
  // Queues `handOver` for the main thread; it is dropped if this object is gone by then.
  template <typename HandOver>
  void OnMainThread(HandOver handOver) {
    QMetaObject::invokeMethod(this, std::move(handOver), Qt::QueuedConnection);
  }

  // The hand-overs, carried out on the main thread.
  void UpdatePost(PostSerial serial, const std::optional<SPostEventInfo>& event);
  void ShowEvents();
  void ShowCountdown(int32_t seconds);

  WatchState& watch;
  HttpClient httpClient;
  pe_list events;  // the changes of the pass, kept on the main thread until it ends
  OutageWatch outage;
  std::mutex stopMutex;
  std::condition_variable stopSignal;
};
