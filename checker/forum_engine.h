#pragma once
// What the bridge knows of each forum engine: where a topic's data is, how to read the answer,
// what the engine's own word for "gone" looks like, and where the topic's page at a given post is.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "checker/engine_fetch.h"

enum class Engine { kDiscourse, kFlarum, kNodeBB, kPhpBB };

// "discourse", "flarum", "nodebb", "phpbb".
std::optional<Engine> EngineByName(std::string_view name);

struct TopicFacts {
  std::string titleUtf8;
  int32_t replies = 0;
  std::string slug;  // NodeBB's page name, "{id}/{words}"; empty elsewhere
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

std::string TopicDataUrl(Engine engine, const std::string& forum, uint32_t id);
// Reads the engine's final answer to TopicDataUrl.
TopicState ReadTopicReply(Engine engine, const EngineReply& reply);
// The topic's page showing post `post` (the first post is 1); `slug` from the facts, or empty
// when not known.
std::string TopicPageUrl(Engine engine, const std::string& forum, uint32_t id,
                         const std::string& slug, int64_t post);
