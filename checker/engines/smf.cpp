// SMF 2.1, read from its pages alone: index.php?topic={id}.{start}. Any start is served, one past
// the last message clamped to the last page (constructPageIndex, Sources/Subs.php), 15 messages
// a page by default. Display.template.php shows the subject in span#top_subject and each
// message's span.page_number, empty for the opening post and "#N" for reply N, so the last page's
// last number is the count of replies. A topic that is missing or off limits turns a guest away
// before Display runs (loadBoard, Sources/Load.php: is_not_guest($txt['topic_gone'])) with the
// kick_guest login form (Login.template.php: form#frmLogin); a member would get the error page
// (fatal_lang_error, 403, Errors.template.php: div#fatal_error). Both are SMF's own markup, on a
// page whose head names SMF's script address (var smf_scripturl), whatever its language.
//
// Its guest listing is the feed of recent posts (getXmlRecent, Sources/News.php), newest message
// first, 50 of them: each item a post, its link index.php?topic={id}.msg{m}#msg{m} (or
// index.php/topic,{id}.msg{m}.html with queryless addresses), its pubDate the post's time. A
// topic is listed once, where its newest post is; the feed says nothing of counts.
#include <algorithm>
#include <unordered_map>

#include "checker/engines/reading/engine_reading.h"
#include "checker/engines/reading/html_reading.h"
#include "checker/engines/reading/rss_reading.h"

namespace {

struct SmfPage {
  std::optional<std::string> titleUtf8;  // span#top_subject
  // Each message's span.page_number: empty for the opening post, else "#N" for reply N.
  std::vector<std::string> messageNumbers;
  bool loginForm = false;   // form#frmLogin: a guest turned away
  bool fatalError = false;  // div#fatal_error: SMF's error page
};

// None for a page nested or crowded too much to be a forum's page. `utf8` is the page's text.
std::optional<SmfPage> ReadSmfPage(std::string_view utf8) {
  const auto document = ParseHtml(utf8);
  if (!document) return std::nullopt;
  const GumboNode* root = document->Root();
  SmfPage page;
  if (const GumboNode* title = FindId(root, GUMBO_TAG_SPAN, "top_subject")) {
    AppendText(title, page.titleUtf8.emplace());
  }
  Walk(root, [&page](const GumboNode* node) {
    if (HasClass(node, GUMBO_TAG_SPAN, "page_number")) {
      AppendText(node, page.messageNumbers.emplace_back());
    }
    return true;
  });
  page.loginForm = FindId(root, GUMBO_TAG_FORM, "frmLogin") != nullptr;
  page.fatalError = FindId(root, GUMBO_TAG_DIV, "fatal_error") != nullptr;
  return page;
}

constexpr int64_t kPostsPerPage = 15;
// Past any topic's last message.
constexpr std::string_view kLastPage = "999999999";

std::string TopicPage(const ForumSite& site, uint32_t id, std::string_view start) {
  return site.forum + "/index.php?topic=" + std::to_string(id) + "." + std::string(start);
}

std::string DataUrl(const ForumSite& site, uint32_t id) {
  return TopicPage(site, id, kLastPage);
}

bool IsSmfPage(std::string_view body) {
  return body.find("var smf_scripturl") != std::string_view::npos;
}

TopicState Read(const EngineReply& reply, const AskedTopic&) {
  const auto page = ReadSmfPage(PageText(reply));
  if (!page) return Failed("page nested too deeply to read");
  if (!page->titleUtf8 || page->messageNumbers.empty()) return Failed("page without a topic");
  // A last page whose messages carry no number holds the opening post alone.
  int64_t replies = 0;
  for (const std::string& number : page->messageNumbers) {
    if (IsBlankText(number)) continue;
    const size_t mark = number.find('#');
    const auto reply =
        mark == std::string::npos || !IsBlankText(std::string_view(number).substr(0, mark))
            ? std::nullopt
            : WholeCount(std::string_view(number).substr(mark + 1));
    if (!reply) return Failed("message without a readable number");
    replies = std::max(replies, *reply);
  }
  return FoundReplies(*page->titleUtf8, replies);
}

bool SaysGone(const EngineReply& reply) {
  const std::string text = PageText(reply);
  if (!IsSmfPage(text)) return false;
  const auto page = ReadSmfPage(text);
  return page && !page->titleUtf8 && (page->loginForm || page->fatalError);
}

std::string PageUrl(const ForumSite& site, uint32_t id, const std::string&, int64_t post) {
  return TopicPage(site, id, std::to_string((PageOfPost(post, kPostsPerPage) - 1) * kPostsPerPage));
}

bool FrontPageSays(const EngineReply& front) {
  return IsSmfPage(front.body);
}

// "index.php?topic={id}.{start}", "index.php?topic={id}.msg{m}", "index.php/topic,{id}.0.html".
std::optional<uint32_t> TopicIdIn(std::string_view path) {
  if (const auto topic = QueryValue(path, "topic")) return LeadingId(*topic);
  const size_t at = path.find("/topic,");
  return at == std::string_view::npos ? std::nullopt : LeadingId(path.substr(at + 7));
}

std::string ListingUrl(const ForumSite& site, int page) {
  return page == 0 ? site.forum + "/index.php?action=.xml;sa=recent;type=rss2;limit=50"
                   : std::string();
}

std::optional<std::vector<ListedTopic>> ReadListing(const EngineReply& reply) {
  const auto items = ReadRssItems(reply.body, kMostListed);
  if (!items) return std::nullopt;
  std::vector<ListedTopic> topics;
  std::unordered_map<uint32_t, size_t> placeOf;
  for (const RssItem& item : *items) {
    const auto id = TopicIdIn(AddressPath(item.link));
    if (!id) continue;
    const auto posted = RfcDateSeconds(item.pubDate);
    const auto [place, first] = placeOf.emplace(*id, topics.size());
    if (first) {
      topics.push_back({*id, std::nullopt, posted});
      continue;
    }
    // Message numbers order the feed, not times: the newest time counts wherever it stands.
    std::optional<int64_t>& last = topics[place->second].lastActivity;
    if (posted && (!last || *posted > *last)) last = posted;
  }
  return topics;
}

}  // namespace

extern const ForumEngine kSmf{
    .name = "smf",
    .product = "SMF",
    .dataUrl = DataUrl,
    .goneStatuses = {200, 403, 404},
    .saysGone = SaysGone,
    .readTopic = Read,
    .pageUrl = PageUrl,
    .frontPageSays = FrontPageSays,
    .topicIdIn = TopicIdIn,
    .asks = "`index.php?topic={id}.999999999`, the last page's last reply number",
    .ids = "the number in `index.php?topic={id}.0`",
    .click = "`index.php?topic={id}.{start}`: the post's page, 15 posts a page",
    .listingUrl = ListingUrl,
    .readListing = ReadListing,
    .listing = "`index.php?action=.xml;sa=recent;type=rss2;limit=50`: the last 50 posts' topics",
};
