#pragma once
// What the bridge knows of a forum engine: where a topic's data is, how to read the answer, what
// the engine's own word for "gone" looks like, where the topic's page at a given post is, and how
// to tell the engine from its front page and its topics' addresses. Anything an engine does not
// say in its own words is an outage, never a gone topic.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "checker/engines/reading/engine_reply.h"

// One forum as the bridge reaches it.
struct ForumSite {
  std::string forum;  // the forum's address, as ReadForumAddress gives it
  // A topic page with "{id}" in it, for an engine read from any forum's pages.
  std::string topicUrl = {};
  // Where a click opens the topic, for an engine whose pages are not at the forum's address.
  std::string pageAddress = {};
};

struct TopicFacts {
  std::string titleUtf8;
  int32_t replies = 0;
  std::string slug;  // a page name some engines address their pages by; empty elsewhere
};

// The topic an answer is read for.
struct AskedTopic {
  std::string address;  // where the bridge asked for it: the engine's dataUrl
  uint32_t id = 0;
  // The engine's topicIdIn, which reads the id from the engine's other addresses of the topic.
  std::optional<uint32_t> (*idIn)(std::string_view pathAndQuery) = nullptr;
};

enum class TopicKind {
  kFound,
  kMissing,  // gone or hidden from guests, on the engine's own word
  kFailed,   // no answer to give; never to be taken for a missing topic
};

struct TopicState {
  TopicKind kind = TopicKind::kFailed;
  TopicFacts facts;     // when found
  std::string problem;  // when failed, for the log
};

// One topic as the engine's guest listing of recently active topics shows it. A listing only
// says which topics to ask again: counts and "gone" come from the topic's own answer.
struct ListedTopic {
  uint32_t id = 0;
  std::optional<int64_t> replies;  // counted as the topic's own answer counts them
  // Seconds since 1970 (UTC) by the forum's clock: its newest post, or its last activity.
  std::optional<int64_t> lastActivity;
  // Placed by hand rather than by activity (pinned, featured, sticky): its place says nothing
  // of the topics below it.
  bool pinned = false;
};

// Entries a listing page is read for at most; the rest of a longer page is left unread.
constexpr size_t kMostListed = 200;

struct ForumEngine {
  std::string_view name;     // as --engine and bridge.conf name it: "discourse"
  std::string_view product;  // "Discourse"
  std::string (*dataUrl)(const ForumSite& site, uint32_t id);
  // The statuses that may carry the engine's word that a topic is gone (0s fill the rest), and
  // that word. Every field is a constant, so the engines exist before any other static does.
  std::array<long, 6> goneStatuses;
  bool (*saysGone)(const EngineReply& reply);
  // Reads a 200 answer to dataUrl.
  TopicState (*readTopic)(const EngineReply& reply, const AskedTopic& topic);
  // The page showing post `post` (the first post is 1); `slug` from the facts, or empty.
  std::string (*pageUrl)(const ForumSite& site, uint32_t id, const std::string& slug, int64_t post);
  // Whether the forum's front page (or, when set, the answer at probePath) names this engine.
  bool (*frontPageSays)(const EngineReply& front);
  std::string_view probePath = "";
  bool (*probeSays)(const EngineReply& probe) = nullptr;
  // The topic's id in one of the engine's topic addresses, given from the path on.
  std::optional<uint32_t> (*topicIdIn)(std::string_view pathAndQuery);
  // For the engines' table: what it asks, what an id is, what a click opens, what it cannot know.
  std::string_view asks, ids, click;
  std::string_view unknown = "";
  // The forum's address when --forum is left out, for an engine that lives at one address.
  std::string_view defaultForum = "";
  // Reads a forum's pages by the topic address the user gives (ForumSite::topicUrl), which nothing
  // on its front page names, so it is never found by "auto".
  bool needsTopicUrl = false;
  // The engine's guest listing of topics, newest activity first: the address of its page `page`
  // (from 0), or empty for a page it cannot give. None for an engine without such a listing.
  std::string (*listingUrl)(const ForumSite& site, int page) = nullptr;
  // Reads a 200 answer to listingUrl, in the listing's order, a topic listed twice told twice; at
  // most kMostListed entries. None when it does not read as the engine's listing.
  std::optional<std::vector<ListedTopic>> (*readListing)(const EngineReply& reply) = nullptr;
  std::string_view listing = "";  // for the engines' table: the listing it reads
};

std::string TopicDataUrl(const ForumEngine& engine, const ForumSite& site, uint32_t id);
// Reads the engine's final answer to TopicDataUrl(engine, site, id).
TopicState ReadTopicReply(const ForumEngine& engine, const ForumSite& site, uint32_t id,
                          const EngineReply& reply);
std::string TopicPageUrl(const ForumEngine& engine, const ForumSite& site, uint32_t id,
                         const std::string& slug, int64_t post);
