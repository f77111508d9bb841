// phpBB: the topic's first page, viewtopic.php?t={id}; the title and the post count are read from
// prosilver's markup. A missing topic is its message box and a hidden one its login form, sent
// as 404, 403 or even 200.
#include "checker/engines/engine_reading.h"
#include "checker/engines/html_reading.h"

namespace {

std::string DataUrl(const ForumSite& site, uint32_t id) {
  return site.forum + "/viewtopic.php?t=" + std::to_string(id);
}

TopicState Read(const EngineReply& reply) {
  const auto page = ReadPhpbbPage(PageText(reply));
  if (!page) return Failed("page nested too deeply to read");
  if (!page->titleUtf8 || !page->postsText) {
    return Failed("page without a topic title and a post count");
  }
  return FoundPosts(*page->titleUtf8, FirstNumber(*page->postsText));
}

bool SaysGone(const EngineReply& reply) {
  const auto page = ReadPhpbbPage(PageText(reply));
  return page && page->phpbb && !page->titleUtf8 && (page->message || page->loginForm);
}

std::string PageUrl(const ForumSite& site, uint32_t id, const std::string&, int64_t post) {
  return site.forum + "/viewtopic.php?t=" + std::to_string(id) +
         "&start=" + std::to_string(post - 1);
}

bool FrontPageSays(const EngineReply& front) {
  return HoldsAnyCase(front.body, "<body id=\"phpbb\"");
}

// "viewtopic.php?f={forum}&t={id}"; an address by post ("?p=") names no topic.
std::optional<uint32_t> TopicIdIn(std::string_view path) {
  if (path.find("viewtopic.php") == std::string_view::npos) return std::nullopt;
  const auto id = QueryValue(path, "t");
  return id ? LeadingId(*id) : std::nullopt;
}

}  // namespace

extern const ForumEngine kPhpBB{
    .name = "phpbb",
    .product = "phpBB",
    .dataUrl = DataUrl,
    .goneStatuses = {200, 401, 403, 404, 410},
    .saysGone = SaysGone,
    .readTopic = Read,
    .pageUrl = PageUrl,
    .frontPageSays = FrontPageSays,
    .topicIdIn = TopicIdIn,
    .asks = "`viewtopic.php?t={id}`, the prosilver page",
    .ids = "`t` in `viewtopic.php?t={id}`",
    .click = "`viewtopic.php?t={id}&start={post-1}`: the post's page",
    .unknown = "addresses by post (`?p=`) name no topic",
};
