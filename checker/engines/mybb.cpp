// MyBB 1.8, read from its pages alone: the thread's last page, showthread.php?tid={id}&page=last.
// The showthread template's <title> is the thread's subject, and each post in div#posts links to
// itself as "#N" (postbit_posturl: N is $postcounter through my_number_format, counting from the
// thread's first post across pages of "postsperpage", 20 by default; inc/functions_post.php),
// so the last page's last number is the count of posts. A missing, unapproved or deleted thread
// is error($lang->error_invalidthread) and a forum a guest may not see error_no_permission():
// both MyBB's error page sent with 200 (showthread.php, inc/functions.php), told apart only by
// their text, in English as MyBB ships it (inc/languages/english/global.lang.php); a board in
// another language gets no "gone", only an outage.
#include "checker/engines/reading/engine_reading.h"
#include "checker/engines/reading/html_reading.h"

namespace {

struct MybbPage {
  std::optional<std::string> titleUtf8;  // the page's <title>: a thread's subject
  bool posts = false;                    // the thread's posts (div#posts)
  // The text of each post's link to itself ("#12", "#1,234"), in order; links in the posts'
  // messages (div.post_body) are the writers' own.
  std::vector<std::string> postNumbers;
  std::string text;  // the page's text, when it shows no posts
};

// None for a page nested or crowded too much to be a forum's page. `utf8` is the page's text.
std::optional<MybbPage> ReadMybbPage(std::string_view utf8) {
  const auto document = ParseHtml(utf8);
  if (!document) return std::nullopt;
  const GumboNode* root = document->Root();
  MybbPage page;
  const GumboNode* title =
      Find(root, [](const GumboNode* node) { return node->v.element.tag == GUMBO_TAG_TITLE; });
  if (title) AppendText(title, page.titleUtf8.emplace());
  const GumboNode* posts = FindId(root, GUMBO_TAG_DIV, "posts");
  page.posts = posts != nullptr;
  if (!posts) {
    AppendText(root, page.text);
    return page;
  }
  std::vector<const GumboNode*> pending{posts};
  while (!pending.empty()) {
    const GumboNode* node = pending.back();
    pending.pop_back();
    if (node->type != GUMBO_NODE_ELEMENT || HasClass(node, GUMBO_TAG_DIV, "post_body")) continue;
    if (node->v.element.tag == GUMBO_TAG_A &&
        Attribute(node, "href").find("#pid") != std::string::npos) {
      std::string text;
      AppendText(node, text);
      if (text.rfind('#', 0) == 0) page.postNumbers.push_back(text.substr(1));
    }
    for (unsigned i = node->v.element.children.length; i > 0; --i) {
      pending.push_back(Child(node, i - 1));
    }
  }
  return page;
}

constexpr int64_t kPostsPerPage = 20;

constexpr std::string_view kNoThread = "The specified thread does not exist.";
constexpr std::string_view kNoPermission =
    "You are either not logged in or do not have permission to view this page.";

std::string DataUrl(const ForumSite& site, uint32_t id) {
  return site.forum + "/showthread.php?tid=" + std::to_string(id) + "&page=last";
}

// Every MyBB page's header script declares the editor it may load.
bool IsMybbPage(std::string_view body) {
  return body.find("var MyBBEditor") != std::string_view::npos;
}

TopicState Read(const EngineReply& reply, const AskedTopic&) {
  const auto page = ReadMybbPage(PageText(reply));
  if (!page) return Failed("page nested too deeply to read");
  if (!page->titleUtf8 || !page->posts) return Failed("page without a thread");
  std::optional<int64_t> last;
  for (const std::string& number : page->postNumbers) {
    const auto post = WholeCount(number);
    if (!post) return Failed("post without a readable number");
    if (!last || *post > *last) last = post;
  }
  return FoundPosts(*page->titleUtf8, last);
}

bool SaysGone(const EngineReply& reply) {
  const std::string text = PageText(reply);
  if (!IsMybbPage(text)) return false;
  const auto page = ReadMybbPage(text);
  return page && !page->posts &&
         (page->text.find(kNoThread) != std::string::npos ||
          page->text.find(kNoPermission) != std::string::npos);
}

std::string PageUrl(const ForumSite& site, uint32_t id, const std::string&, int64_t post) {
  const int64_t page = PageOfPost(post, kPostsPerPage);
  return site.forum + "/showthread.php?tid=" + std::to_string(id) +
         (page > 1 ? "&page=" + std::to_string(page) : "");
}

bool FrontPageSays(const EngineReply& front) {
  return IsMybbPage(front.body);
}

// "showthread.php?tid={id}", or "thread-{id}.html" with search engine friendly addresses.
std::optional<uint32_t> TopicIdIn(std::string_view path) {
  if (path.find("showthread.php") != std::string_view::npos) {
    const auto id = QueryValue(path, "tid");
    return id ? LeadingId(*id) : std::nullopt;
  }
  const size_t at = path.rfind("/thread-");
  return at == std::string_view::npos ? std::nullopt : LeadingId(path.substr(at + 8));
}

}  // namespace

extern const ForumEngine kMybb{
    .name = "mybb",
    .product = "MyBB",
    .dataUrl = DataUrl,
    .goneStatuses = {200},
    .saysGone = SaysGone,
    .readTopic = Read,
    .pageUrl = PageUrl,
    .frontPageSays = FrontPageSays,
    .topicIdIn = TopicIdIn,
    .asks = "`showthread.php?tid={id}&page=last`, the last post's number",
    .ids = "`tid` in `showthread.php?tid={id}`",
    .click = "`showthread.php?tid={id}&page={P}`: the post's page, 20 posts a page",
    .unknown = "a gone thread on a board not in English (its error page is an outage)",
};
