#pragma once
// The background thread that asks the checker for every watched post's reply count, pass after
// pass, and reports each answer to the main thread. It writes no record and never waits for the
// main thread: each report is a queued call, carried out there in the order sent, where the
// list's owner applies it.
#include <QThread>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "listener/checker_client.h"
#include "listener/outage_watch.h"
#include "records/setup_data.h"
#include "records/watched_posts.h"

// What a pass asks about a watched post, and the count its record holds.
struct CheckedTopic {
  PostSerial serial;
  uint32_t postId;
  int32_t replies;
};

class CListenerThread final : public QThread {
  Q_OBJECT

 public:
  using Clock = std::chrono::steady_clock;

  CListenerThread();
  ~CListenerThread() override;

  // The topics a pass asks about, from the next pass on: a pass asks those it began with.
  void SetTopics(std::vector<CheckedTopic> topics);
  // The settings from the next request on; the wait between passes reads the interval again.
  void SetSettings(const SSetupData& setup);
  // "Проверить сейчас": the wait between passes ends at once.
  void CheckNow();
  // Whether a "Проверить сейчас" is still to be taken up.
  bool CheckNowPending();
  // Asks the run to end: a request in flight is aborted and the wait between passes ends at once.
  void Stop();
  // Stops the run, waits for its end and carries out the reports it has sent.
  void StopAndWait();
  // Ends the wait between passes at once: the interval and "Проверить сейчас" are read again, and
  // the time the next pass is due is told again.
  void Wake();
  // How many times the thread has gone to sleep between passes: a quiet program adds one a pass.
  int WaitCount() const { return waits; }

 signals:
  // Emitted on the main thread by the reports, in the order the listener sent them.
  // The checker's count for the post with this serial (-1: the topic is gone), when it differs
  // from the count the record held: an unchanged count changes nothing, and a quiet pass leaves
  // the main thread asleep.
  void Answered(PostSerial serial, int32_t count);
  void PassEnded();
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
  void CheckPost(const CheckedTopic& topic);
  // The record will hold `count` once the report is carried out: what the next pass compares with.
  void Reported(PostSerial serial, int32_t count);
  SSetupData Settings();
  void TellOutage();
  // Sleeps once until the next pass is due, and again after each wake-up that leaves it ahead.
  void WaitForNextPass();
  // False when the time came; true when woken or stopped before it.
  bool SleepUntil(Clock::time_point due);
  // Queues `report` for the main thread; it is dropped if this object is gone by then.
  template <typename Report>
  void OnMainThread(Report report) {
    QMetaObject::invokeMethod(this, std::move(report), Qt::QueuedConnection);
  }

  // What the main thread hands over, as it stands now.
  std::mutex PostsLock;
  std::vector<CheckedTopic> topics;  // under `PostsLock`
  SSetupData setup{};                // under `PostsLock`
  bool checkNow = false;             // under `PostsLock`

  CheckerClient checker;
  OutageWatch outage;
  std::mutex wakeMutex;
  std::condition_variable wakeSignal;
  bool woken = false;  // under `wakeMutex`
  std::atomic<int> waits{0};
};
