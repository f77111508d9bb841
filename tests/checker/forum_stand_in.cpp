/*
 * Plays a forum in memory: tests store a reply for each address, and EngineTopics fetches through
 * a callback instead of the network. Each fetch is noted with its time, which lets tests count
 * requests, measure the gaps between them or wait for one to happen. Fetches may come from another
 * thread than the test's, so replies and notes share one lock.
 */
#include "checker/forum_stand_in.h"

#include <gtest/gtest.h>

#include <thread>

int64_t Now() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

EngineReply Reply(long status, std::string body) {
  EngineReply reply;
  reply.status = status;
  reply.body = std::move(body);
  return reply;
}

EngineReply Forum::Fetch(const std::string& url) {
  std::lock_guard guard(lock_);
  // Noted before the lookup, so addresses without a reply count as asked too.
  asked_.push_back({url, Clock::now()});
  const auto found = replies_.find(url);
  return found == replies_.end() ? Reply(404, "") : found->second;
}

void Forum::Set(const std::string& url, EngineReply reply) {
  std::lock_guard guard(lock_);
  replies_[url] = std::move(reply);
}

int Forum::Asked(const std::string& url) {
  std::lock_guard guard(lock_);
  int count = 0;
  for (const auto& asked : asked_) count += asked.url == url;
  return count;
}

std::vector<Forum::Clock::time_point> Forum::TimesOf(const std::string& prefix) {
  std::lock_guard guard(lock_);
  std::vector<Clock::time_point> times;
  for (const auto& asked : asked_) {
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix.
    if (asked.url.rfind(prefix, 0) == 0) times.push_back(asked.at);
  }
  return times;
}

bool Forum::WaitFor(const std::string& url, int count, Clock::duration patience) {
  const auto until = Clock::now() + patience;
  // Asked holds the lock only while it counts, so fetches can go on during the sleep.
  while (Asked(url) < count) {
    if (Clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

std::unique_ptr<EngineTopics> ListingTopics(const ForumEngine& engine, const ForumSite& site,
                                            Forum& forum, int cache, int recheck, int listing) {
  BridgeOptions options{.engine = &engine,
                        .site = site,
                        .cacheSeconds = cache,
                        .requestsPerSecond = 1000,
                        .listingSeconds = listing,
                        .recheckSeconds = recheck};
  return std::make_unique<EngineTopics>(
      options, [&forum](const std::string& url) { return forum.Fetch(url); });
}

std::unique_ptr<EngineTopics> Watching(const ForumEngine& engine, const ForumSite& site,
                                       Forum& forum, const std::vector<uint32_t>& ids, int cache) {
  const std::string listing = engine.listingUrl(site, 0);
  // Taken before the new topics exist, so listing reads left by earlier ones on the same forum do
  // not end the wait: after 3 reads it waits for the fourth.
  const int read = forum.Asked(listing);
  auto topics = ListingTopics(engine, site, forum, cache);
  for (const uint32_t id : ids) EXPECT_EQ(topics->Get(id).state.kind, TopicKind::kFound);
  EXPECT_TRUE(forum.WaitFor(listing, read + 1));
  return topics;
}

void AskFor(EngineTopics& topics, const std::vector<uint32_t>& ids, Forum::Clock::duration span,
            Forum::Clock::duration every) {
  // The time is checked only between rounds, so the last round and its pause may run past the
  // span. A span of zero asks nothing.
  for (const auto until = Forum::Clock::now() + span; Forum::Clock::now() < until;) {
    for (const uint32_t id : ids) topics.Get(id);
    std::this_thread::sleep_for(every);
  }
}
