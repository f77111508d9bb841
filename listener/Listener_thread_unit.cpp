#include "listener/Listener_thread_unit.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <algorithm>

#include "listener/checker_request.h"
#include "listener/post_check.h"
#include "text/day_count.h"
#include "text/fixed_text.h"

CListenerThread::CListenerThread(ListenerHost& host) : host(host) {
  setObjectName(QStringLiteral("listener"));  // the thread's name in debuggers and ps
  httpClient.SetStopCheck([this] { return isInterruptionRequested(); });
}

CListenerThread::~CListenerThread() {
  Stop();
  wait();
}

void CListenerThread::Stop() {
  {
    std::lock_guard lock(stopMutex);
    requestInterruption();
  }
  stopSignal.notify_all();
  httpClient.Wake();
}

void CListenerThread::StopAndWait() {
  Stop();
  // Its hand-overs are carried out directly: a nested event loop started from a queued call may
  // not see a hand-over posted before it began, and both threads would wait for ever.
  while (!wait(QDeadlineTimer(10))) QCoreApplication::sendPostedEvents();
}

void CListenerThread::Execute() {
  while (!isInterruptionRequested()) {
    Pass();
    OnMainThread(&CListenerThread::ShowEvents);
    Countdown();
  }
}

void CListenerThread::Pass() {
  size_t count;
  {
    std::lock_guard lock(host.Watch().PostsLock);
    count = host.Watch().Posts.size();
  }
  bool listEnded = false;
  for (size_t i = 0; i < count && !listEnded; ++i) CheckPost(i, listEnded);
}

void CListenerThread::CheckPost(size_t index, bool& listEnded) {
  WatchState& watch = host.Watch();
  std::string request;
  int32_t oldCount;
  {
    std::lock_guard lock(watch.PostsLock);
    // The list may have shrunk while the lock was free: no position is kept between posts.
    if (index >= watch.Posts.size()) {
      listEnded = true;
      return;
    }
    const WatchedPost* post = watch.Posts[index].get();
    current.reset();
    notify = false;
    if (!post) return;
    current = post->serial;
    request = BuildCheckerRequest(watch.Setup, post->info.postId, CheckerQuestion::kReplies);
    oldCount = post->info.replies;
  }
  {
    std::lock_guard lock(watch.PostsLock);
    httpClient.SetProxy(ProxyFromSetup(watch.Setup));
  }
  std::string body;
  try {
    body = httpClient.Get(request);
  } catch (const HttpError&) {
    return;  // asked again in the next pass
  }
  const int32_t newCount = ReadCountAnswer(body);
  CountChange change;
  {
    std::lock_guard lock(watch.PostsLock);
    // The user may have removed the post during the request; then nothing is written.
    WatchedPost* post = FindPost(watch.Posts, *current);
    if (!post) return;
    change = ApplyNewCount(post->info, oldCount, newCount, NowAsDayCount());
  }
  if (!change.recorded) return;
  notify = change.notify;
  increase = change.increase;
  ownAbsorbed = change.ownAbsorbed;
  OnMainThread(&CListenerThread::UpdatePost);
}

void CListenerThread::Countdown() {
  WatchState& watch = host.Watch();
  int64_t step = 0;
  for (;;) {
    int64_t interval;
    {
      std::lock_guard lock(watch.PostsLock);
      interval = watch.Setup.interval;
      if (watch.CheckNow) {
        watch.CheckNow = false;
        step = interval;
      }
    }
    ++step;
    SleepOneSecond();
    countdown = static_cast<int32_t>(std::max<int64_t>(interval - step, -1));
    OnMainThread(&CListenerThread::ShowCountdown);
    if (isInterruptionRequested() || step >= interval) return;
  }
}

void CListenerThread::SleepOneSecond() {
  std::unique_lock lock(stopMutex);
  stopSignal.wait_for(lock, std::chrono::seconds(1), [this] { return isInterruptionRequested(); });
}

void CListenerThread::OnMainThread(void (CListenerThread::*operation)()) {
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [this, operation] { (this->*operation)(); },
      Qt::BlockingQueuedConnection);
}

void CListenerThread::UpdatePost() {
  if (!current) return;
  WatchState& watch = host.Watch();
  WatchedPost* post;
  bool unviewed = false;
  {
    std::lock_guard lock(watch.PostsLock);
    post = FindPost(watch.Posts, *current);
    if (!post) return;
  }
  host.RefreshRow(*post);
  if (notify) {
    {
      std::lock_guard lock(watch.PostsLock);
      SPostInfo& info = post->info;
      SPostEventInfo event{FieldText(info.name), {},           kTopicRemoved,
                           post->serial,         info.replies, info.lastViewed};
      if (info.replies != -1) {
        event.kind = increase ? kNewReply : kRepliesRemoved;
        event.url = BuildTopicAddress(watch.Setup, info, StartAfterEvent(info, increase));
        info.unviewed = 1;
        unviewed = true;
      }
      events.push_back(std::move(event));
    }
    if (unviewed) host.ShowUnviewed(*post);
    host.UpdateTrayIcon();
    host.SavePosts();
  } else if (ownAbsorbed) {
    host.SavePosts();  // the counts and own-expected changed without a notice
  }
}

void CListenerThread::ShowEvents() {
  for (const SPostEventInfo& event : events) {
    // A removed topic has no page to open.
    const bool clickable = event.kind != kTopicRemoved;
    host.ShowHint(event.url, EventText(event), event.serial, clickable, event.kind);
  }
  events.clear();
}

void CListenerThread::ShowCountdown() {
  if (countdown < 0) countdown = 0;
  host.ShowCountdownText(CountdownText(countdown));
}
