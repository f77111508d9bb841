#pragma once
// The background thread that asks the checker for every watched post's reply count, pass after
// pass, and hands each change to the main thread. It never waits for the main thread: each
// hand-over is a queued call carrying what it needs, carried out there in the order sent.
#include <QThread>
#include <atomic>
#include <chrono>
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
  using Clock = std::chrono::steady_clock;

  explicit CListenerThread(WatchState& watch);
  ~CListenerThread() override;

  // Asks the run to end: a request in flight is aborted and the wait between passes ends at once.
  void Stop();
  // Stops the run, waits for its end and carries out the hand-overs it has sent.
  void StopAndWait();
  // Ends the wait between passes at once: `CheckNow` and the interval are read again, and the time
  // the next pass is due is told again.
  void Wake();
  // How many times the thread has gone to sleep between passes: a quiet program adds one a pass.
  int WaitCount() const { return waits; }

 signals:
  // Emitted on the main thread by the hand-overs, in the order the listener found the changes.
  void PostUpdated(WatchedPost& post);  // its replies, time and own-expected changed
  void PostUnseen(WatchedPost& post);   // it has news the user has not seen
  void NewsChanged();                   // which posts have unseen news may have changed
  void SaveWanted();
  // A popup of the pass; the popups of a pass come one after another.
  void HintWanted(const std::string& url, const std::string& text, std::optional<PostSerial> post,
                  bool clickable, int picture);
  // When the next pass is due: told once a pass ends, again after each wake-up in between, and
  // as now when "Проверить сейчас" or a shorter interval starts a pass at once.
  void PassDue(CListenerThread::Clock::time_point due);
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
  // Sleeps once until the next pass is due, and again after each wake-up that leaves it ahead.
  void WaitForNextPass();
  // False when the time came; true when woken or stopped before it.
  bool SleepUntil(Clock::time_point due);
  // Queues `handOver` for the main thread; it is dropped if this object is gone by then.
  template <typename HandOver>
  void OnMainThread(HandOver handOver) {
    QMetaObject::invokeMethod(this, std::move(handOver), Qt::QueuedConnection);
  }

  // The hand-overs, carried out on the main thread.
  void UpdatePost(PostSerial serial, const std::optional<SPostEventInfo>& event);
  void ShowEvents();

  WatchState& watch;
  HttpClient httpClient;
  pe_list events;  // the changes of the pass, kept on the main thread until it ends
  OutageWatch outage;
  std::mutex wakeMutex;
  std::condition_variable wakeSignal;
  bool woken = false;  // under `wakeMutex`
  std::atomic<int> waits{0};
};
