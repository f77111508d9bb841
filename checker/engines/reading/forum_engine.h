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
};

std::string TopicDataUrl(const ForumEngine& engine, const ForumSite& site, uint32_t id);
// Reads the engine's final answer to TopicDataUrl(engine, site, id).
TopicState ReadTopicReply(const ForumEngine& engine, const ForumSite& site, uint32_t id,
                          const EngineReply& reply);
std::string TopicPageUrl(const ForumEngine& engine, const ForumSite& site, uint32_t id,
                         const std::string& slug, int64_t post);
