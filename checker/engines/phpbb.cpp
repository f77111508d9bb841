// phpBB: the topic's first page, viewtopic.php?t={id}; the title and the post count are read from
// prosilver's markup. A missing topic is its message box and a hidden one its login form, sent
// as 404, 403 or even 200.
#include "checker/engines/reading/engine_reading.h"
#include "checker/engines/reading/html_reading.h"

namespace {

struct PhpbbPage {
  bool phpbb = false;  // phpBB's own markup: <body id="phpbb">
  // The topic, from h2.topic-title > a and the first div.pagination's text before its links.
  std::optional<std::string> titleUtf8;
  std::optional<std::string> postsText;
  bool message = false;  // phpBB's message box (div#message): "The requested topic does not exist."
  bool loginForm = false;  // phpBB's login form (form#login): the forum is hidden from guests
};

const GumboNode* FirstChildElement(const GumboNode* node, GumboTag tag) {
  for (unsigned i = 0; i < node->v.element.children.length; ++i) {
    const GumboNode* child = Child(node, i);
    if (child->type == GUMBO_NODE_ELEMENT && child->v.element.tag == tag) return child;
  }
  return nullptr;
}

// The text before the first child element: the count, not the page links after it.
std::string LeadingText(const GumboNode* node) {
  std::string text;
  for (unsigned i = 0; i < node->v.element.children.length; ++i) {
    const GumboNode* child = Child(node, i);
    if (!IsText(child)) break;
    text += child->v.text.text;
  }
  return text;
}

// None for a page nested or crowded too much to be a forum's page. `utf8` is the page's text.
std::optional<PhpbbPage> ReadPhpbbPage(std::string_view utf8) {
  const auto document = ParseHtml(utf8);
  if (!document) return std::nullopt;
  const GumboNode* root = document->Root();
  PhpbbPage page;
  page.phpbb = FindId(root, GUMBO_TAG_BODY, "phpbb") != nullptr;
  const GumboNode* heading = FindClass(root, GUMBO_TAG_H2, "topic-title");
  const GumboNode* link = heading ? FirstChildElement(heading, GUMBO_TAG_A) : nullptr;
  if (link) AppendText(link, page.titleUtf8.emplace());
  if (const GumboNode* pagination = FindClass(root, GUMBO_TAG_DIV, "pagination")) {
    page.postsText = LeadingText(pagination);
  }
  page.message = FindId(root, GUMBO_TAG_DIV, "message") != nullptr;
  page.loginForm = FindId(root, GUMBO_TAG_FORM, "login") != nullptr;
  return page;
}

std::string DataUrl(const ForumSite& site, uint32_t id) {
  return site.forum + "/viewtopic.php?t=" + std::to_string(id);
}

TopicState Read(const EngineReply& reply, const AskedTopic&) {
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
