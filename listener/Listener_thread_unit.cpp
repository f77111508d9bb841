#include "listener/Listener_thread_unit.h"

#include <QCoreApplication>
#include <algorithm>
#include <utility>

#include "listener/checker_request.h"
#include "text/day_count.h"

CListenerThread::CListenerThread() : outage(NowAsDayCount()) {
  setObjectName(QStringLiteral("listener"));  // the thread's name in debuggers and ps
}

CListenerThread::~CListenerThread() {
  Stop();
  wait();
}

void CListenerThread::SetTopics(std::vector<CheckedTopic> newTopics) {
  std::lock_guard lock(PostsLock);
  topics = std::move(newTopics);
}

void CListenerThread::SetSettings(const SSetupData& newSetup) {
  {
    std::lock_guard lock(PostsLock);
    setup = newSetup;
  }
  Wake();  // a new interval counts from the pass that has ended
}

void CListenerThread::CheckNow() {
  {
    std::lock_guard lock(PostsLock);
    checkNow = true;
  }
  Wake();
}

bool CListenerThread::CheckNowPending() {
  std::lock_guard lock(PostsLock);
  return checkNow;
}

SSetupData CListenerThread::Settings() {
  std::lock_guard lock(PostsLock);
  return setup;
}

void CListenerThread::Stop() {
  {
    std::lock_guard lock(wakeMutex);
    requestInterruption();
  }
  wakeSignal.notify_all();
  checker.Stop();
}

void CListenerThread::Wake() {
  {
    std::lock_guard lock(wakeMutex);
    woken = true;
  }
  wakeSignal.notify_all();
}

void CListenerThread::StopAndWait() {
  Stop();
  wait();
  // The answers of the last pass reach the records now, before anyone saves them.
  QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void CListenerThread::Execute() {
  while (!isInterruptionRequested()) {
    Pass();
    OnMainThread([this] { emit PassEnded(); });
    WaitForNextPass();
  }
}

void CListenerThread::Pass() {
  std::vector<CheckedTopic> asked;
  {
    std::lock_guard lock(PostsLock);
    asked = topics;
  }
  outage.PassStarted();
  // A topic removed meanwhile is asked once more; its answer finds no record and is dropped.
  for (const CheckedTopic& topic : asked) CheckPost(topic);
  if (outage.PassEnded()) TellOutage();
}

void CListenerThread::CheckPost(const CheckedTopic& topic) {
  const SSetupData now = Settings();  // a new address or proxy counts from this request on
  std::string body;
  try {
    body = checker.Ask(now, topic.postId, CheckerQuestion::kReplies);
  } catch (const HttpError& error) {
    // Asked again in the next pass; a request cut short by the exit tells nothing of the checker.
    if (!isInterruptionRequested() &&
        outage.Failed(NowAsDayCount(), error.Reason(), now.interval)) {
      TellOutage();
    }
    return;
  }
  if (outage.Answered(NowAsDayCount())) TellOutage();
  const int32_t count = ReadCountAnswer(body);
  if (count == topic.replies) return;
  Reported(topic.serial, count);
  OnMainThread([this, serial = topic.serial, count] { emit Answered(serial, count); });
}

// Every report leaves the record holding the count it carries, whatever change it makes; one that
// finds no record (removed meanwhile) needs no count.
void CListenerThread::Reported(PostSerial serial, int32_t count) {
  std::lock_guard lock(PostsLock);
  for (CheckedTopic& topic : topics) {
    if (topic.serial == serial) topic.replies = count;
  }
}

void CListenerThread::TellOutage() {
  const std::optional<Outage>& now = outage.Current();
  OnMainThread([this, text = now ? OutageText(*now, NowAsDayCount()) : std::string()] {
    emit OutageChanged(text);
  });
}

void CListenerThread::WaitForNextPass() {
  const Clock::time_point passEnded = Clock::now();
  {
    // What a wake-up during the pass asked for is read below anyway.
    std::lock_guard lock(wakeMutex);
    woken = false;
  }
  bool tell = true;
  while (!isInterruptionRequested()) {
    Clock::time_point due;
    bool checkNowAsked;
    {
      std::lock_guard lock(PostsLock);
      // An interval of 0 or below gives passes a second apart.
      due = passEnded + std::chrono::seconds(std::max<int64_t>(setup.interval, 1));
      checkNowAsked = std::exchange(checkNow, false);
    }
    const Clock::time_point now = Clock::now();
    if (checkNowAsked) due = std::min(due, now);
    if (tell) OnMainThread([this, due] { emit PassDue(due); });
    if (now >= due) return;
    tell = SleepUntil(due);
  }
}

bool CListenerThread::SleepUntil(Clock::time_point due) {
  ++waits;
  std::unique_lock lock(wakeMutex);
  const bool early =
      wakeSignal.wait_until(lock, due, [this] { return woken || isInterruptionRequested(); });
  woken = false;
  return early;
}
