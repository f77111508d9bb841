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

// One answer, after its redirects within the forum; each request waits for a slot.
class PoliteAsker final {
 public:
  PoliteAsker(const std::string& forum, const EngineTopics::Fetch& fetch, double rate,
              const std::atomic<bool>* stop)
      : forum_(forum), fetch_(fetch), pacer_(rate), stop_(stop) {}

  // The answer at `url`; none, with `failure` saying why, when there is no answer to judge.
  std::optional<EngineReply> Get(std::string url, EngineDetection& failure) {
    for (int hop = 0; hop <= kMaxRedirects; ++hop) {
      if (!WaitForSlot()) {
        failure = {nullptr, true, "stopped"};
        return std::nullopt;
      }
      EngineReply reply;
      try {
        reply = fetch_(url);
      } catch (const EngineFetchError& error) {
        failure = {nullptr, true, "cannot reach " + url + ": " + error.what()};
        return std::nullopt;
      }
      if (!IsRedirect(reply.status)) return reply;
      if (!WithinForum(forum_, reply.location)) {
        failure = {nullptr, false,
                   url + " leads away from the forum, to " + reply.location +
                       "; give the forum's address as it is there"};
        return std::nullopt;
      }
      url = reply.location;
    }
    failure = {nullptr, true, "too many redirects from " + url};
    return std::nullopt;
  }

 private:
  bool WaitForSlot() {
    while (!(stop_ && *stop_)) {
      const auto now = Clock::now();
      const auto slot = pacer_.NextSlot(now);
      if (slot <= now) {
        pacer_.Take(now);
        return true;
      }
      std::this_thread::sleep_for(std::min<Clock::duration>(slot - now, kStopCheck));
    }
    return false;
  }

  const std::string& forum_;
  const EngineTopics::Fetch& fetch_;
  RequestPacer pacer_;
  const std::atomic<bool>* stop_;
};

// An answer that is not the forum's own: nothing can be told from it, not even that no engine
// is there.
std::string OutageOf(const EngineReply& reply) {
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

EngineDetection DetectEngine(const std::string& forum, const EngineTopics::Fetch& fetch,
                             double requestsPerSecond, const std::atomic<bool>* stop) {
  PoliteAsker asker(forum, fetch, requestsPerSecond, stop);
  EngineDetection failure;
  const auto front = asker.Get(forum + "/", failure);
  if (!front) return failure;
  if (const std::string outage = OutageOf(*front); !outage.empty()) {
    return Outage(outage + " at " + forum + "/");
  }
  // Two engines that each take the forum for their own leave nothing to choose by: the list's
  // order would be a guess, so the user is told both. Probes are asked only of a front page that
  // names no engine, and then all of them, for the same reason.
  std::vector<const ForumEngine*> found;
  for (const ForumEngine* engine : AllEngines()) {
    if (engine->frontPageSays && engine->frontPageSays(*front)) found.push_back(engine);
  }
  const bool frontSaid = !found.empty();
  for (const ForumEngine* engine : AllEngines()) {
    if (frontSaid || engine->probePath.empty() || !engine->probeSays) continue;
    const std::string url = forum + std::string(engine->probePath);
    const auto probe = asker.Get(url, failure);
    if (!probe) return failure;
    if (probe->challenge || probe->status == 429) return Outage(OutageOf(*probe) + " at " + url);
    if (engine->probeSays(*probe)) found.push_back(engine);
  }
  if (found.size() == 1) return {found.front(), false, {}};
  if (found.empty()) {
    return {nullptr, false,
            "no engine recognised " + forum + "; the engines: " + EngineNames() + kNameOne};
  }
  std::string names;
  for (const ForumEngine* engine : found) {
    names += (names.empty()            ? ""
              : engine == found.back() ? " and "
                                       : ", ") +
             std::string(engine->name);
  }
  return {nullptr, false, forum + " looks like more than one engine: " + names + kNameOne};
}
