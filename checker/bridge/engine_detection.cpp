/*
 * Works out which engine a forum runs with a state machine that takes one reply at a time and
 * fetches nothing itself. EngineSearchSteps names the address to ask; a redirect replaces that
 * address, the front page is judged first, and the probes follow only when it settles nothing.
 * DetectEngine drives the steps in a blocking loop, while EngineSearch hands them to a pool's
 * workers. Both wait for a pacer's slot before a request and feed its outcome to Answered or
 * Failed until Finding is set.
 */
#include "checker/bridge/engine_detection.h"

#include <thread>
#include <vector>

#include "checker/bridge/forum_address.h"
#include "checker/engines/engine_list.h"

namespace {

// What the user does when no engine, or more than one, says the forum is its own.
constexpr char kNameOne[] = "; name the one it runs with --engine or in bridge.conf";

using Clock = RequestPacer::Clock;

constexpr int kMaxRedirects = 5;
constexpr std::chrono::milliseconds kStopCheck{100};

// An answer that is not the forum's own: nothing can be told from it, not even that no engine
// is there.
std::string OutageOf(const EngineReply& reply) {
  // The shield is checked before the status, so a challenge sent with a 503 is reported as a
  // shield, not as the forum's own 503.
  if (reply.challenge) return "a bot shield answered in the forum's place";
  if (reply.status == 429 || reply.status >= 500) {
    return "the forum answered " + std::to_string(reply.status);
  }
  return {};
}

EngineDetection Outage(const std::string& problem) {
  return {nullptr, true, problem};
}

}  // namespace

EngineSearchSteps::EngineSearchSteps(std::string forum)
    : forum_(std::move(forum)), url_(forum_ + "/"), asked_(url_) {}

// One failed transfer ends the whole search, even if an earlier probe had recognised an engine:
// the engines not yet asked might have claimed the forum too.
void EngineSearchSteps::Failed(const std::string& problem) {
  finding_ = Outage("cannot reach " + url_ + ": " + problem);
}

void EngineSearchSteps::Answered(const EngineReply& reply) {
  if (IsRedirect(reply.status)) {
    if (!WithinForum(forum_, reply.location)) {
      finding_ = {nullptr, false,
                  url_ + " leads away from the forum, to " + reply.location +
                      "; give the forum's address as it is there"};
    } else if (hops_ >= kMaxRedirects) {
      // Five redirects in a row are followed; the sixth ends the search. Any other answer sets the
      // count back to 0, so each probe has five of its own.
      finding_ = Outage("too many redirects from " + url_);
    } else {
      url_ = reply.location;
      ++hops_;
    }
    return;
  }
  hops_ = 0;
  if (front_) {
    FrontPage(reply);
  } else {
    Probe(reply);
  }
}

// Two engines that each take the forum for their own leave nothing to choose by: the list's
// order would be a guess, so the user is told both. Probes are asked only of a front page that
// names no engine, and then all of them, for the same reason.
void EngineSearchSteps::FrontPage(const EngineReply& reply) {
  if (const std::string outage = OutageOf(reply); !outage.empty()) {
    finding_ = Outage(outage + " at " + forum_ + "/");
    return;
  }
  for (const ForumEngine* engine : AllEngines()) {
    if (engine->frontPageSays && engine->frontPageSays(reply)) found_.push_back(engine);
  }
  front_ = false;
  if (!found_.empty()) {
    Conclude();
  } else {
    probe_ = 0;
    NextProbe();
  }
}

void EngineSearchSteps::Probe(const EngineReply& reply) {
  // Unlike on the front page, a 5xx is no outage here: it goes to probeSays like any other answer,
  // and the search moves on.
  if (reply.challenge || reply.status == 429) {
    finding_ = Outage(OutageOf(reply) + " at " + asked_);
    return;
  }
  // NextProbe stops only at engines that have a probeSays, so the call is valid. Once there is a
  // finding no more answers may be fed in, as probe_ may then stand past the last engine.
  if (AllEngines()[probe_]->probeSays(reply)) found_.push_back(AllEngines()[probe_]);
  ++probe_;
  NextProbe();
}

void EngineSearchSteps::NextProbe() {
  const auto& engines = AllEngines();
  while (probe_ < engines.size() &&
         (engines[probe_]->probePath.empty() || !engines[probe_]->probeSays)) {
    ++probe_;
  }
  if (probe_ == engines.size()) {
    Conclude();
    return;
  }
  url_ = asked_ = forum_ + std::string(engines[probe_]->probePath);
}

void EngineSearchSteps::Conclude() {
  if (found_.size() == 1) {
    finding_ = {found_.front(), false, {}};
    return;
  }
  if (found_.empty()) {
    finding_ = {nullptr, false,
                "no engine recognised " + forum_ + "; the engines: " + EngineNames() + kNameOne};
    return;
  }
  std::string names;
  for (const ForumEngine* engine : found_) {
    // Three engines A, B and C come out as "A, B and C", two as "A and B".
    names += (names.empty()             ? ""
              : engine == found_.back() ? " and "
                                        : ", ") +
             std::string(engine->name);
  }
  finding_ = {nullptr, false, forum_ + " looks like more than one engine: " + names + kNameOne};
}

EngineDetection DetectEngine(const std::string& forum, const EngineTopics::Fetch& fetch,
                             double requestsPerSecond, const std::atomic<bool>* stop) {
  RequestPacer pacer(requestsPerSecond);
  EngineSearchSteps steps(forum);
  while (!steps.Finding()) {
    const auto now = Clock::now();
    const auto slot = pacer.NextSlot(now);
    if (stop && *stop) return Outage("stopped");
    if (slot > now) {
      // Sleeps at most 100 ms at a time, then goes round again to look at `stop`; a slot 250 ms
      // away takes about three sleeps.
      std::this_thread::sleep_for(std::min<Clock::duration>(slot - now, kStopCheck));
      continue;
    }
    pacer.Take(now);
    try {
      steps.Answered(fetch(steps.Url()));
    } catch (const EngineFetchError& error) {
      steps.Failed(error.what());
    }
  }
  return *steps.Finding();
}

EngineSearch::EngineSearch(const std::string& forum, EngineTopics::Fetch fetch,
                           std::shared_ptr<RefreshPool> pool, std::shared_ptr<HostPacer> pacer,
                           Found found)
    : forum_(forum),
      fetch_(std::move(fetch)),
      found_(std::move(found)),
      pool_(std::move(pool)),
      pacer_(std::move(pacer)),
      steps_(forum) {
  // Comes last, when every member is set, because the pool's workers may call TakeWork from here
  // on.
  pool_->Add(*this);
}

EngineSearch::~EngineSearch() {
  Stop();
  pool_->Remove(*this);
}

void EngineSearch::Stop() {
  std::lock_guard guard(lock_);
  stopped_ = true;
}

void EngineSearch::Restart(Clock::time_point at) {
  {
    std::lock_guard guard(lock_);
    steps_ = EngineSearchSteps(forum_);
    notBefore_ = at;
  }
  pool_->Wake();
}

PoolQueue::Work EngineSearch::TakeWork(Clock::time_point now, Clock::time_point& wakeAt) {
  std::lock_guard guard(lock_);
  if (stopped_ || asking_ || steps_.Finding()) return {};
  if (now < notBefore_) {
    wakeAt = std::min(wakeAt, notBefore_);
    return {};
  }
  // The pacer is asked last, so that a search with nothing to ask takes no slot from others on the
  // same host.
  if (const auto later = pacer_->TryTake(now)) {
    wakeAt = std::min(wakeAt, *later);
    return {};
  }
  asking_ = true;
  // The address is copied under the lock, since Restart may replace steps_ while the worker is
  // fetching.
  return [this, url = steps_.Url()] { ReturnFreedMemory(Ask(url)); };
}

size_t EngineSearch::Ask(const std::string& url) {
  EngineReply reply;
  std::string problem;
  try {
    reply = fetch_(url);
  } catch (const EngineFetchError& error) {
    problem = error.what();
  }
  pacer_->Done();
  std::optional<EngineDetection> finding;
  {
    std::lock_guard guard(lock_);
    asking_ = false;
    if (problem.empty()) {
      steps_.Answered(reply);
    } else {
      steps_.Failed(problem);
    }
    if (!stopped_) finding = steps_.Finding();
  }
  // Called with the lock released, so that the callback can call Restart or Stop, which take it
  // themselves.
  if (finding) found_(*finding);
  return reply.body.size();
}
