#include "listener/Listener_thread_unit.h"

#include <QCoreApplication>
#include <algorithm>
#include <utility>

#include "listener/checker_request.h"
#include "text/day_count.h"
#include "text/fixed_text.h"

CListenerThread::CListenerThread(WatchState& watch) : watch(watch), outage(NowAsDayCount()) {
  setObjectName(QStringLiteral("listener"));  // the thread's name in debuggers and ps
  httpClient.SetStopCheck([this] { return isInterruptionRequested(); });
}

CListenerThread::~CListenerThread() {
  Stop();
  wait();
}

void CListenerThread::Stop() {
  {
    std::lock_guard lock(wakeMutex);
    requestInterruption();
  }
  wakeSignal.notify_all();
  httpClient.Wake();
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
  // What the last pass found is in the records already; its rows, marks and saves follow now.
  QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void CListenerThread::Execute() {
  while (!isInterruptionRequested()) {
    Pass();
    OnMainThread([this] { ShowEvents(); });
    WaitForNextPass();
  }
}

void CListenerThread::Pass() {
  size_t count;
  {
    std::lock_guard lock(watch.PostsLock);
    count = watch.Posts.size();
  }
  outage.PassStarted();
  bool listEnded = false;
  for (size_t i = 0; i < count && !listEnded; ++i) CheckPost(i, listEnded);
  if (outage.PassEnded()) TellOutage();
}

void CListenerThread::CheckPost(size_t index, bool& listEnded) {
  std::string request;
  int32_t oldCount;
  PostSerial serial;
  {
    std::lock_guard lock(watch.PostsLock);
    // The list may have shrunk while the lock was free: no position is kept between posts.
    if (index >= watch.Posts.size()) {
      listEnded = true;
      return;
    }
    const WatchedPost* post = watch.Posts[index].get();
    if (!post) return;
    serial = post->serial;
    request = BuildCheckerRequest(watch.Setup, post->info.postId, CheckerQuestion::kReplies);
    oldCount = post->info.replies;
  }
  int64_t interval;
  {
    std::lock_guard lock(watch.PostsLock);
    httpClient.SetProxy(ProxyFromSetup(watch.Setup));
    interval = watch.Setup.interval;
  }
  std::string body;
  try {
    body = httpClient.Get(request);
  } catch (const HttpError& error) {
    // Asked again in the next pass; a request cut short by the exit tells nothing of the checker.
    if (!isInterruptionRequested() && outage.Failed(NowAsDayCount(), error.Reason(), interval)) {
      TellOutage();
    }
    return;
  }
  if (outage.Answered(NowAsDayCount())) TellOutage();
  const int32_t newCount = ReadCountAnswer(body);
  CountChange change;
  std::optional<SPostEventInfo> event;
  {
    std::lock_guard lock(watch.PostsLock);
    // The user may have removed the post during the request; then nothing is written.
    WatchedPost* post = FindPost(watch.Posts, serial);
    if (!post) return;
    change = ApplyNewCount(post->info, oldCount, newCount, NowAsDayCount());
    if (change.notify) event = EventOf(*post, watch.Setup, change);
  }
  if (!change.recorded) return;
  OnMainThread([this, serial, event = std::move(event)] { UpdatePost(serial, event); });
}

SPostEventInfo CListenerThread::EventOf(const WatchedPost& post, const SSetupData& setup,
                                        const CountChange& change) {
  const SPostInfo& info = post.info;
  SPostEventInfo event{FieldText(info.name), {},           kTopicRemoved, post.serial, info.replies,
                       info.lastViewed,      change.before};
  if (info.replies != -1) {
    event.kind = change.increase ? kNewReply : kRepliesRemoved;
    event.url = BuildTopicAddress(setup, info, StartAfterEvent(info, change.increase));
  }
  return event;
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
    bool checkNow;
    {
      std::lock_guard lock(watch.PostsLock);
      // An interval of 0 or below gives passes a second apart.
      due = passEnded + std::chrono::seconds(std::max<int64_t>(watch.Setup.interval, 1));
      checkNow = std::exchange(watch.CheckNow, false);
    }
    const Clock::time_point now = Clock::now();
    if (checkNow) due = std::min(due, now);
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

void CListenerThread::UpdatePost(PostSerial serial, const std::optional<SPostEventInfo>& event) {
  WatchedPost* post;
  {
    std::lock_guard lock(watch.PostsLock);
    post = FindPost(watch.Posts, serial);  // the user may have removed it meanwhile
    if (!post) return;
  }
  emit PostUpdated(*post);
  if (event) {
    if (event->kind != kTopicRemoved) {
      {
        std::lock_guard lock(watch.PostsLock);
        post->info.unviewed = 1;
      }
      emit PostUnseen(*post);
    }
    events.push_back(*event);
    emit NewsChanged();
  }
  // Also without a notice (own replies, a topic back with its count): the record changed.
  emit SaveWanted();
}

void CListenerThread::ShowEvents() {
  for (const SPostEventInfo& event : events) {
    // A removed topic has no page to open.
    const bool clickable = event.kind != kTopicRemoved;
    emit HintWanted(event.url, EventText(event), event.serial, clickable, event.kind);
  }
  events.clear();
}
