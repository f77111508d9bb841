#pragma once
// A few worker threads that make the requests of every forum the bridge serves: refreshes of
// topics and searches for engines alike. A forum is a queue here, not a thread, so a long list
// of forums costs memory for its queues only. The workers take ready work from the queues in
// turn, one after the other, and a queue hands out work only once its host's slot has come, so a
// worker never waits for one host while another's slot goes unused.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class PoolQueue {
 public:
  using Clock = std::chrono::steady_clock;
  using Work = std::function<void()>;

  // Called with the pool's lock held, so it must never call back into the pool. The next request
  // to make, with its host's slot taken, when one is queued and may go now; when one is queued but
  // must wait, none, and `wakeAt` brought forward to when it may go.
  virtual Work TakeWork(Clock::time_point now, Clock::time_point& wakeAt) = 0;

 protected:
  ~PoolQueue() = default;
};

class RefreshPool final {
 public:
  using Tell = std::function<void(const std::string&)>;

  // Starts up to `workers` threads; one that cannot be made is told once through `tell`, and the
  // pool works with those it has.
  explicit RefreshPool(size_t workers, Tell tell = {});
  ~RefreshPool();
  RefreshPool(const RefreshPool&) = delete;
  RefreshPool& operator=(const RefreshPool&) = delete;

  void Add(PoolQueue& queue);
  // Nothing more is taken from the queue; waits for its work in hand. Never from its own work.
  void Remove(PoolQueue& queue);
  // A queue has new work, or a host's hold-off changed: the workers look again. Never called
  // with a queue's own lock held, since the workers take that lock under the pool's.
  void Wake();
  size_t Workers() const { return workers_.size(); }

 private:
  void Run();

  std::mutex lock_;
  std::condition_variable wake_;
  std::condition_variable idle_;  // a queue's work in hand ended
  std::vector<PoolQueue*> queues_;
  size_t next_ = 0;  // the queue looked at first, in turn
  std::map<PoolQueue*, int> running_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};
