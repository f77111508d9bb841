/*
 * Runs the queues' work on a fixed set of threads. Each worker loops in Run: under lock_ it asks
 * the queues in turn for work, runs what it gets without the lock, then wakes the others. running_
 * counts the work in hand for each queue, which Remove waits on before the queue may be destroyed.
 */
#include "checker/bridge/refresh_pool.h"

#include <algorithm>
#include <system_error>

RefreshPool::RefreshPool(size_t workers, Tell tell) {
  for (size_t i = 0; i < workers; ++i) {
    try {
      workers_.emplace_back([this] { Run(); });
    } catch (const std::system_error& error) {
      if (tell) {
        tell("cannot start more than " + std::to_string(workers_.size()) +
             " of the bridge's worker threads (" + error.what() + ")" +
             (workers_.empty() ? ": no forum is asked" : ""));
      }
      break;
    }
  }
}

RefreshPool::~RefreshPool() {
  {
    std::lock_guard guard(lock_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& worker : workers_) worker.join();
}

void RefreshPool::Add(PoolQueue& queue) {
  {
    std::lock_guard guard(lock_);
    queues_.push_back(&queue);
  }
  wake_.notify_all();
}

void RefreshPool::Remove(PoolQueue& queue) {
  std::unique_lock guard(lock_);
  const auto found = std::find(queues_.begin(), queues_.end(), &queue);
  if (found != queues_.end()) {
    // Keeps the turn: with queues A, B, C and next_ at 2, removing A moves C to 1, and next_
    // follows.
    if (static_cast<size_t>(found - queues_.begin()) < next_) --next_;
    queues_.erase(found);
  }
  idle_.wait(guard, [&] { return running_.count(&queue) == 0; });
}

void RefreshPool::Wake() {
  // Taking the lock keeps the signal from falling between a worker's look at the queues and its
  // wait, where it would be lost.
  std::lock_guard guard(lock_);
  wake_.notify_all();
}

void RefreshPool::Run() {
  std::unique_lock guard(lock_);
  while (!stopping_) {
    const auto now = PoolQueue::Clock::now();
    auto wakeAt = PoolQueue::Clock::time_point::max();
    PoolQueue* from = nullptr;
    PoolQueue::Work work;
    for (size_t i = 0; i < queues_.size() && !work; ++i) {
      const size_t at = (next_ + i) % queues_.size();
      work = queues_[at]->TakeWork(now, wakeAt);
      if (work) {
        from = queues_[at];
        next_ = at + 1;
      }
    }
    if (!work) {
      if (wakeAt == PoolQueue::Clock::time_point::max()) {
        wake_.wait(guard);
      } else {
        wake_.wait_until(guard, wakeAt);
      }
      continue;
    }
    ++running_[from];
    guard.unlock();
    work();
    // Frees what the work holds before the count drops, so nothing of it outlives Remove.
    work = nullptr;
    guard.lock();
    if (--running_[from] == 0) {
      running_.erase(from);
      idle_.notify_all();
    }
    // Its host may take another request now, and the work may have queued more.
    wake_.notify_all();
  }
}
