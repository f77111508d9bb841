// Any forum that puts schema.org data on its topics' pages, for search engines: the page at the
// --topic-url template, read by its posting's structured data alone. Such a page has no words of
// its own for "gone": a 404 or 410 may as well come from a proxy, a moved forum or a missing
// template as from a deleted topic, so every answer without a posting is an outage, and a topic
// that is gone stays one until the user stops watching it.
#include <string>

#include "checker/engines/reading/structured_data.h"

namespace {

// The template with each "{id}" replaced.
std::string TopicPage(const ForumSite& site, uint32_t id) {
  std::string url = site.topicUrl;
  const std::string number = std::to_string(id);
  for (size_t at = url.find("{id}"); at != std::string::npos; at = url.find("{id}", at)) {
    url.replace(at, 4, number);
    at += number.size();
  }
  return url;
}

bool SaysGone(const EngineReply&) {
  return false;
}

std::string PageUrl(const ForumSite& site, uint32_t id, const std::string&, int64_t) {
  return TopicPage(site, id);
}

// Nothing on a front page names the template; --topic-url does.
bool FrontPageSays(const EngineReply&) {
  return false;
}

std::optional<uint32_t> TopicIdIn(std::string_view) {
  return std::nullopt;
}

}  // namespace

extern const ForumEngine kSchema{
    .name = "schema",
    .product = "any forum with schema.org data",
    .dataUrl = TopicPage,
    .goneStatuses = {},
    .saysGone = SaysGone,
    .readTopic = ReadStructuredTopic,
    .pageUrl = PageUrl,
    .frontPageSays = FrontPageSays,
    .topicIdIn = TopicIdIn,
    .asks = "the `--topic-url` page (`{id}` in it): its JSON-LD or microdata posting",
    .ids = "the `{id}` of the `--topic-url` template",
    .click = "the topic's page by the template: its first page",
    .unknown = "a gone topic (a page without a posting is an outage); the page of post N",
    .needsTopicUrl = true,
};
