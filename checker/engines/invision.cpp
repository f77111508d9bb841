// Invision Community 4.x and 5: the topic's page, /topic/{id}-/, which Invision redirects to
// its slugged address. The title and the count come from the JSON-LD the topic controller
// (applications/forums/modules/front/forums/topic.php) writes: a DiscussionForumPosting, or for
// a question a QAPage whose Question counts its answers, either with a CommentAction counter of
// the topic's posts less the first one. A topic hidden from guests or missing is its error page
// with code 2F173/O or 2F173/1 (404), one whose forum a guest may not see 2F173/H (403): the
// front end's <body class="ipsApp ..."> with the error template's <section id="elError">.
#include "checker/engines/reading/engine_reading.h"
#include "checker/engines/reading/html_reading.h"
#include "checker/engines/reading/structured_data.h"

namespace {

// Invision's default posts a page.
constexpr int64_t kPostsPerPage = 25;

std::string TopicUrl(const ForumSite& site, uint32_t id) {
  return site.forum + "/topic/" + std::to_string(id) + "-/";
}

// None for a page beyond the parser's bounds.
std::unique_ptr<HtmlDocument> Parse(const EngineReply& reply) {
  return ParseHtml(PageText(reply));
}

bool IsInvisionPage(const HtmlDocument& page) {
  const auto classes = FirstAttribute(page, GUMBO_TAG_BODY, "class");
  return classes && HoldsAnyCase(*classes, "ipsApp");
}

bool SaysGone(const EngineReply& reply) {
  const auto page = Parse(reply);
  return page && IsInvisionPage(*page) &&
         FirstAttribute(*page, GUMBO_TAG_SECTION, "id") == "elError";
}

std::string PageUrl(const ForumSite& site, uint32_t id, const std::string&, int64_t post) {
  const int64_t page = PageOfPost(post, kPostsPerPage);
  return TopicUrl(site, id) + (page > 1 ? "page/" + std::to_string(page) + "/" : "");
}

bool FrontPageSays(const EngineReply& front) {
  const auto page = Parse(front);
  return page && IsInvisionPage(*page);
}

// "/topic/{id}-{slug}/", "/index.php?/topic/{id}-{slug}/", "/index.php?showtopic={id}".
std::optional<uint32_t> TopicIdIn(std::string_view path) {
  if (const auto shown = QueryValue(path, "showtopic")) return LeadingId(*shown);
  const size_t at = path.find("/topic/");
  if (at == std::string_view::npos) return std::nullopt;
  return LeadingId(path.substr(at + 7));
}

}  // namespace

extern const ForumEngine kInvision{
    .name = "invision",
    .product = "Invision Community",
    .dataUrl = TopicUrl,
    .goneStatuses = {403, 404},
    .saysGone = SaysGone,
    .readTopic = ReadStructuredTopic,
    .pageUrl = PageUrl,
    .frontPageSays = FrontPageSays,
    .topicIdIn = TopicIdIn,
    .asks = "`/topic/{id}-/`, its JSON-LD",
    .ids = "the number in `/topic/{id}-{slug}/`",
    .click = "`/topic/{id}-/page/{N}/`: the post's page, 25 posts a page",
};
