// XenForo 2.2 and 2.3: the thread's first page, /threads/{id}/, which XenForo redirects to its
// slugged address within the forum. The title and the count come from the page's JSON-LD, as
// XF\ThreadType\AbstractHandler::getLdStructuredData writes it: in 2.3 a WebPage whose
// mainEntity is a DiscussionForumPosting with the whole title as its headline and counters of
// views, https://schema.org/CommentAction (the thread's reply_count) and likes; in 2.2 the
// posting alone, its headline the title cut to 110 characters, with the one CommentAction
// counter. A question thread (XF\ThreadType\Question) is a QAPage whose Question has the title
// as its name and reply_count as its answerCount. XenForo's own pages name themselves on their
// root element, <html id="XF" ... data-template="...">: a missing thread is its "error" page
// (404), a thread a guest may not see its "error_with_login" page (403, the
// registration-required answer).
//
// Its guest listing is the feed of every forum's threads, /forums/-/index.rss, newest activity
// first, one page of them (XF\Pub\Controller\Forum::getForumRss, ordered by last_post_date).
// Each item's pubDate is the thread's last post: XenForo sets the entry's modified date to
// last_post_date, and the feed writer (Laminas, Zend in XenForo 1) writes that date as pubDate.
// The guid is the thread's id in XenForo 2 (the link in XenForo 1) and slash:comments its
// reply_count, 0 when it has none. Sticky threads keep their place by activity.
#include "checker/engines/reading/engine_reading.h"
#include "checker/engines/reading/html_reading.h"
#include "checker/engines/reading/rss_reading.h"
#include "checker/engines/reading/structured_data.h"

namespace {

// XenForo's "Messages per page" option, as installed.
constexpr int64_t kPostsPerPage = 20;

std::string ThreadUrl(const ForumSite& site, uint32_t id) {
  return site.forum + "/threads/" + std::to_string(id) + "/";
}

// None for a page beyond the parser's bounds.
std::unique_ptr<HtmlDocument> Parse(const EngineReply& reply) {
  return ParseHtml(PageText(reply));
}

bool IsXenforoPage(const HtmlDocument& page) {
  return FirstAttribute(page, GUMBO_TAG_HTML, "id") == "XF";
}

bool SaysGone(const EngineReply& reply) {
  const auto page = Parse(reply);
  if (!page) return false;
  const auto shown = FirstAttribute(*page, GUMBO_TAG_HTML, "data-template");
  return IsXenforoPage(*page) && (shown == "error" || shown == "error_with_login");
}

std::string PageUrl(const ForumSite& site, uint32_t id, const std::string&, int64_t post) {
  const int64_t page = PageOfPost(post, kPostsPerPage);
  return ThreadUrl(site, id) + (page > 1 ? "page-" + std::to_string(page) : "");
}

bool FrontPageSays(const EngineReply& front) {
  const auto page = Parse(front);
  return page && IsXenforoPage(*page);
}

// "/threads/{slug}.{id}/", "/threads/{id}/", "/index.php?threads/{slug}.{id}/".
std::optional<uint32_t> TopicIdIn(std::string_view path) {
  const size_t at = path.find("threads/");
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view thread = path.substr(at + 8);
  thread = thread.substr(0, thread.find_first_of("/?#&"));
  const size_t dot = thread.rfind('.');
  const std::string_view number = dot == std::string_view::npos ? thread : thread.substr(dot + 1);
  const auto id = LeadingId(number);
  if (!id || std::to_string(*id) != number) return std::nullopt;
  return id;
}

std::string ListingUrl(const ForumSite& site, int page) {
  return page == 0 ? site.forum + "/forums/-/index.rss" : std::string();
}

// XenForo 2's guid, the id alone; else the thread's address in the link or in XenForo 1's guid.
std::optional<uint32_t> ThreadIdOf(const RssItem& item) {
  if (const auto id = LeadingId(item.guid); id && std::to_string(*id) == item.guid) return id;
  if (const auto id = TopicIdIn(AddressPath(item.link))) return id;
  return TopicIdIn(AddressPath(item.guid));
}

std::optional<std::vector<ListedTopic>> ReadListing(const EngineReply& reply) {
  const auto items = ReadRssItems(reply.body, kMostListed);
  if (!items) return std::nullopt;
  std::vector<ListedTopic> topics;
  for (const RssItem& item : *items) {
    const auto id = ThreadIdOf(item);
    if (!id) continue;
    topics.push_back({*id, WholeCount(item.comments), RfcDateSeconds(item.pubDate)});
  }
  return topics;
}

}  // namespace

extern const ForumEngine kXenforo{
    .name = "xenforo",
    .product = "XenForo",
    .dataUrl = ThreadUrl,
    .goneStatuses = {403, 404},
    .saysGone = SaysGone,
    .readTopic = ReadStructuredTopic,
    .pageUrl = PageUrl,
    .frontPageSays = FrontPageSays,
    .topicIdIn = TopicIdIn,
    .asks = "`/threads/{id}/`, its JSON-LD",
    .ids = "the number in `/threads/{slug}.{id}/`",
    .click = "`/threads/{id}/page-{N}`: the post's page, 20 posts a page",
    .unknown =
        "titles past 110 characters come cut, as XenForo's data cuts them (not a question's)",
    .listingUrl = ListingUrl,
    .readListing = ReadListing,
    .listing = "`/forums/-/index.rss`: threads by their last post, with their reply counts",
};
