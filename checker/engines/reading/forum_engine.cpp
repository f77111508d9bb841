/*
 * Calls an engine's functions for the bridge and settles in which order an answer is judged: bot
 * shield, gone, status, then the topic itself.
 */
#include "checker/engines/reading/forum_engine.h"

#include <algorithm>

#include "checker/engines/reading/engine_reading.h"

std::string TopicDataUrl(const ForumEngine& engine, const ForumSite& site, uint32_t id) {
  return engine.dataUrl(site, id);
}

TopicState ReadTopicReply(const ForumEngine& engine, const ForumSite& site, uint32_t id,
                          const EngineReply& reply) {
  if (reply.challenge) return Failed("a bot shield answered");
  const bool mayBeGone = std::find(engine.goneStatuses.begin(), engine.goneStatuses.end(),
                                   reply.status) != engine.goneStatuses.end();
  // This goes before the status check because an engine may say "gone" with a 200 or a 404.
  // Without the engine's word, a 404 ends as Failed, not Missing.
  if (mayBeGone && engine.saysGone(reply)) return Missing();
  if (reply.status != 200) return Failed("engine answered " + std::to_string(reply.status));
  return engine.readTopic(reply, {TopicDataUrl(engine, site, id), id, engine.topicIdIn});
}

std::string TopicPageUrl(const ForumEngine& engine, const ForumSite& site, uint32_t id,
                         const std::string& slug, int64_t post) {
  return engine.pageUrl(site, id, slug, post);
}
