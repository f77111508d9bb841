/*
 * Turns a pasted topic address into a number of this bridge, and such a number back into a forum
 * and the topic's id there. Resolve takes an address through Locate, FindEngine when no engine is
 * known yet, and Number; they hand on one Found, and the first non-empty refusal ends the chain.
 * Each engine search runs on its own thread and sits in searches_ under its forum's key, so
 * addresses of one forum wait for the same search. lock_ guards that map, the searches' results
 * and stopping_. Stop only signals the searches, and the destructor joins them.
 */
#include "checker/bridge/numbered_topics.h"

#include <httplib.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "checker/bridge/engine_detection.h"
#include "checker/bridge/forum_address.h"
#include "checker/bridge/topic_address.h"
#include "checker/engines/engine_list.h"
#include "text/ascii_lowered.h"

namespace {

using Clock = std::chrono::steady_clock;

// A forum's engine, once found, is kept this long for an address that gave up waiting for it.
constexpr std::chrono::minutes kKeepFound{5};

constexpr char kAnswerType[] = "text/plain; charset=utf-8";

// The code comes before the text here, but Resolved holds the text (body) first, so the two are
// swapped on the way in.
Resolved Refusal(int status, std::string code, std::string why, int retryAfter = 0) {
  return {status, std::move(why), std::move(code), retryAfter};
}

// The address as pasted, without the blanks around it and its fragment, every byte an address
// may not hold as it is written as %XX: a Cyrillic path names its topic as its encoding does.
std::string Plain(std::string_view address) {
  constexpr std::string_view kBlank = " \t\r\n";
  // With nothing but blanks, start is the size, the count below wraps round to a huge value, and
  // substr cuts it down to an empty address instead of throwing.
  const size_t start = std::min(address.find_first_not_of(kBlank), address.size());
  address = address.substr(start, address.find_last_not_of(kBlank) + 1 - start);
  address = address.substr(0, address.find('#'));
  std::string plain;
  for (const unsigned char c : address) {
    // A space becomes %20 and the UTF-8 bytes D1 82 become %D1%82. A '%' is kept as it is, so an
    // address already encoded is not encoded twice.
    if (c <= ' ' || c >= 0x7F) {
      constexpr char kHex[] = "0123456789ABCDEF";
      plain += {'%', kHex[c >> 4], kHex[c & 15]};
    } else {
      plain += static_cast<char>(c);
    }
  }
  return plain;
}

bool IsHttp(std::string_view address) {
  const size_t scheme = address.find("://");
  if (scheme == std::string_view::npos) return false;
  const std::string name = AsciiLowered(address.substr(0, scheme));
  return name == "http" || name == "https";
}

// The reading of the engine's own topic addresses.
const TopicIdReading* ReadingOf(const std::vector<TopicIdReading>& readings,
                                const ForumEngine* engine) {
  // Engines are compared by pointer. The result points into `readings`, so it holds only while
  // that vector is left alone; null means the engine reads no id here.
  const auto found = std::find_if(readings.begin(), readings.end(), [&](const auto& reading) {
    return std::find(reading.engines.begin(), reading.engines.end(), engine) !=
           reading.engines.end();
  });
  return found == readings.end() ? nullptr : &*found;
}

}  // namespace

// One engine search, owned jointly by searches_, its thread and the requests waiting for it.
// `stop` is atomic because the search reads it without the lock.
struct NumberedTopics::Search {
  std::atomic<bool> stop{false};
  bool done = false;  // the rest under the lock, once done
  EngineDetection found;
  Clock::time_point doneAt;
  std::thread thread;
};

// What Resolve's steps fill in: a null engine calls for FindEngine, and `listed` still false at
// the end has the forum added to the configuration. The readings are of the address's part after
// `forum`.
struct NumberedTopics::Found {
  std::string forum;  // as bridge.conf names it, or will
  bool listed = false;
  const ForumEngine* engine = nullptr;
  std::vector<TopicIdReading> readings;
};

// "conf/bridge.conf" gives "conf/topic-numbers"; a bare file name has an empty parent, which gives
// "topic-numbers" in the working directory.
std::string TopicNumbersFileFor(const std::string& configFile) {
  return (std::filesystem::path(configFile).parent_path() / "topic-numbers").string();
}

// numbers_ is built from options_, not from the parameter, which has been moved from by then; this
// relies on options_ being declared before numbers_.
NumberedTopics::NumberedTopics(BridgeForums& forums, NumberedTopicsOptions options)
    : forums_(forums),
      options_(std::move(options)),
      numbers_({.file = TopicNumbersFileFor(options_.configFile), .tell = options_.tell}) {}

NumberedTopics::~NumberedTopics() {
  // With stopping_ set, FindEngine starts no further search, so the map swapped out below holds
  // every thread still to be joined.
  Stop();
  // The searches take the lock as they end, so they are waited for without it.
  std::map<std::string, std::shared_ptr<Search>> searches;
  {
    std::lock_guard guard(lock_);
    searches.swap(searches_);
  }
  for (auto& [key, search] : searches) search->thread.join();
}

// Joins nothing, so it returns without waiting for a search to end, and calling it again, as the
// destructor does, is harmless.
void NumberedTopics::Stop() {
  std::lock_guard guard(lock_);
  stopping_ = true;
  for (auto& [key, search] : searches_) search->stop = true;
  searched_.notify_all();
}

NumberedTopic NumberedTopics::Find(uint32_t number) {
  const auto topic = numbers_.Find(number);
  if (!topic) {
    return {{nullptr, FailedAnswer("no topic has number " + std::to_string(number) +
                                       " on this bridge; add it again by its address",
                                   502, 0)},
            0};
  }
  // A number can outlast its forum's place on the bridge, so the forum is looked up at each call.
  // The failure then still carries the topic's id, while an unknown number gives 0.
  const auto forum = forums_.Find(ForumKey(topic->forum));
  if (!forum) {
    return {{nullptr, FailedAnswer(topic->forum + " is not in " + options_.configFile + " any more",
                                   502, 0)},
            topic->id};
  }
  return {*forum, topic->id};
}

Resolved NumberedTopics::Resolve(const std::string& given) {
  if (!IsHttp(given)) return Refusal(422, "not-http", "not an http or https address");
  if (NamesAUser(given)) return Refusal(422, "anonymous", std::string(kAskedAnonymously));
  Found found;
  if (Resolved refused = Locate(Plain(given), found); !refused.refusal.empty()) return refused;
  // A forum can be listed without an engine, so this search is not just for new forums.
  if (!found.engine) {
    if (Resolved refused = FindEngine(found); !refused.refusal.empty()) return refused;
  }
  // The readings come from all engines, so the one found or configured need not be among them.
  // Number relies on this check.
  if (!ReadingOf(found.readings, found.engine)) {
    return Refusal(422, "not-a-topic",
                   found.forum + " runs " + std::string(found.engine->product) +
                       ", which reads no topic from this address");
  }
  // The forum is added only once its engine is known to read the address, so a refused address
  // leaves the configuration as it was.
  if (!found.listed) {
    try {
      forums_.Add({found.forum}, *found.engine);
    } catch (const BridgeConfigError& error) {
      return Refusal(502, "unreachable", std::string("cannot add the forum: ") + error.what());
    }
    options_.tell("added " + found.forum + " (" + std::string(found.engine->name) + ") to " +
                  options_.configFile);
  }
  return Number(found);
}

Resolved NumberedTopics::Locate(const std::string& address, Found& found) {
  BridgeConfig config;
  try {
    // Read again for each address, so the choice of forum follows the file as it is now.
    config = ReadBridgeConfig(ReadBridgeConfigFile(options_.configFile).value_or(""));
  } catch (const BridgeConfigError& error) {
    return Refusal(502, "unreachable", error.what());
  }
  // The deepest forum the bridge serves whose engine reads the address wins; otherwise the
  // first place any engine reads it at, as --topic-id reads it.
  std::optional<Found> listed;
  std::optional<Found> first;
  // The ends run from the site's root inwards. For the path "/forum/topic/5" the rests tried are
  // "/forum/topic/5", "/topic/5" and "/5". `listed` is overwritten at each match and so ends as
  // the deepest; `first` is set once and stays the shallowest.
  for (const size_t end : ForumFolderEnds(address)) {
    const auto forum = ReadForumAddress(address.substr(0, end));
    if (!forum) continue;
    const std::string_view rest = std::string_view(address).substr(end);
    Found place{*forum, false, nullptr, TopicIdsAt(rest.empty() ? "/" : rest)};
    const auto line = std::find_if(config.forums.begin(), config.forums.end(), [&](const auto& f) {
      return DecodedPath(f.path) == ForumKey(*forum);
    });
    if (line != config.forums.end()) {
      // The configured spelling replaces the pasted one, so the topic is numbered under the
      // forum's name in the file.
      place.forum = line->site.forum;
      place.listed = true;
      place.engine = line->engine;
      // While a listed forum's engine is unknown, a reading by any engine will do; Resolve checks
      // again once the engine is found.
      const bool reads = place.engine ? ReadingOf(place.readings, place.engine) != nullptr
                                      : !place.readings.empty();
      if (reads) listed = place;
    }
    if (!first && !place.readings.empty()) first = place;
  }
  if (!listed && !first) {
    return Refusal(422, "not-a-topic",
                   "no engine reads a topic's id from this address; the engines: " + EngineNames());
  }
  found = listed ? *listed : *first;
  // Checked before any engine search, so a full list costs no requests to a new forum.
  if (!found.listed && config.forums.size() >= options_.mostForums) {
    return Refusal(503, "too-many-forums",
                   options_.configFile + " lists " + std::to_string(config.forums.size()) +
                       " forums, the most one bridge serves");
  }
  return {};
}

Resolved NumberedTopics::FindEngine(Found& found) {
  const std::string key = ForumKey(found.forum);
  std::unique_lock guard(lock_);
  // Searches that ended are waited for and dropped, but an engine found is kept a while for the
  // address that gave up waiting for it.
  for (auto it = searches_.begin(); it != searches_.end();) {
    const auto& search = it->second;
    // Only a search that found an engine is kept. A failed one is dropped here, and the next
    // address of that forum starts afresh.
    const bool fresh = search->found.engine && Clock::now() - search->doneAt < kKeepFound;
    if (search->done && !fresh) {
      // Joining under the lock cannot deadlock: `done` is set in the thread's last locked section,
      // which it must have left for this thread to hold the lock.
      search->thread.join();
      it = searches_.erase(it);
    } else {
      ++it;
    }
  }
  if (stopping_) return Refusal(503, "unreachable", "the bridge is stopping", 1);
  // Counted before the lookup below, which may insert a null entry that this count would
  // dereference.
  const size_t running = std::count_if(searches_.begin(), searches_.end(),
                                       [](const auto& entry) { return !entry.second->done; });
  std::shared_ptr<Search>& search = searches_[key];
  if (!search) {
    // Only a new search meets the limit: with four running and a limit of four, a fifth forum is
    // refused, but an address of the four joins its search.
    if (running >= options_.mostSearches) {
      // The null entry must go, or the next sweep would dereference it.
      searches_.erase(key);
      return Refusal(503, "unreachable", "the bridge is looking for the engines of other forums",
                     options_.retryAfterSeconds);
    }
    search = std::make_shared<Search>();
    // The thread holds its own share of the search. It cannot mark it done before `thread` is
    // assigned, since the lock is held here until the wait below.
    search->thread = std::thread([this, search, forum = found.forum] {
      const FetchLimits limits{.timeoutSeconds = options_.timeoutSeconds, .stop = &search->stop};
      EngineDetection result = DetectEngine(
          forum, [&limits](const std::string& url) { return FetchFromEngine(url, limits); },
          options_.requestsPerSecond, &search->stop);
      if (result.engine)
        options_.tell("found " + std::string(result.engine->name) + " at " + forum);
      std::lock_guard guard(lock_);
      search->found = std::move(result);
      search->done = true;
      search->doneAt = Clock::now();
      searched_.notify_all();
    });
  }
  // Keeps the result alive after the wait, even if another request drops the entry from the map
  // meanwhile.
  const std::shared_ptr<Search> current = search;
  searched_.wait_for(guard, options_.searchWait, [&] { return current->done || stopping_; });
  // Reached by a timeout or by Stop. The search stays in the map, so asking again joins it or
  // picks up its engine.
  if (!current->done) {
    return Refusal(503, "unreachable",
                   "still looking for the engine of " + found.forum + "; ask again shortly",
                   options_.retryAfterSeconds);
  }
  const EngineDetection& result = current->found;
  // An outage is told apart first, since it leaves the engine undecided rather than unknown.
  if (result.outage) return Refusal(502, "unreachable", result.problem);
  if (!result.engine) return Refusal(422, "unknown-engine", result.problem);
  found.engine = result.engine;
  return {};
}

Resolved NumberedTopics::Number(const Found& found) {
  // Dereferenced unchecked: the caller must have made sure that the engine reads the address.
  const TopicIdReading& reading = *ReadingOf(found.readings, found.engine);
  try {
    return {200, std::to_string(numbers_.NumberOf(found.forum, reading.id)), {}, 0};
  } catch (const TopicNumbersError& error) {
    return Refusal(503, "unreachable", std::string("no number can be given now: ") + error.what(),
                   options_.retryAfterSeconds);
  }
}

// Both handlers hold `this`, so this object must outlive whatever serves them.
RootTopics NumberedTopics::Root() {
  return {[this](uint32_t number) { return Find(number); },
          [this](const httplib::Request& request, httplib::Response& response) {
            // A request without the parameter gives an empty string, which Resolve refuses as not
            // http.
            const Resolved resolved = Resolve(request.get_param_value(kAddressKey));
            response.status = resolved.status;
            if (resolved.refusal.empty()) {
              response.set_header("X-Temoscope-Address", "topic");
            } else {
              response.set_header("X-Temoscope-Refusal", resolved.refusal);
            }
            if (resolved.retryAfterSeconds > 0) {
              response.set_header("Retry-After", std::to_string(resolved.retryAfterSeconds));
            }
            response.set_content(resolved.body, kAnswerType);
          }};
}
