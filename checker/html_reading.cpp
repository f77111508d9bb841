/*
 * Parses HTML with gumbo and picks out the text of a title, the parts of a phpBB page that tell a
 * topic from a refusal, and the charset a page declares. The first two parse into a tree that
 * frees itself, search it in document order through one shared walk, and copy what they find into
 * strings before the tree goes. The charset is found by scanning the raw bytes instead, since it
 * must be known before the page can be turned into UTF-8 and parsed.
 */
#include "checker/html_reading.h"

#include <gumbo.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <sstream>
#include <vector>

#include "checker/ascii_lowered.h"
#include "checker/html_bounds.h"

namespace {

using Document = std::unique_ptr<GumboOutput, void (*)(GumboOutput*)>;

// The parser keeps a copy of its open elements with every parse error; a broken page would make
// that grow with the square of its nesting. Errors are of no use here.
GumboOptions ParseOptions() {
  GumboOptions options = kGumboDefaultOptions;
  options.max_errors = 0;
  return options;
}

const GumboOptions kOptions = ParseOptions();

// None for a page beyond the parser's bounds.
std::optional<Document> Parse(std::string_view html) {
  if (!FitsParserBounds(html)) return std::nullopt;
  // Freed with the same options it was parsed with, as they carry the allocator. Nodes point into
  // this tree, so none may outlive the Document.
  return Document(gumbo_parse_with_options(&kOptions, html.data(), html.size()),
                  [](GumboOutput* output) { gumbo_destroy_output(&kOptions, output); });
}

bool IsText(const GumboNode* node) {
  return node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE ||
         node->type == GUMBO_NODE_CDATA;
}

const GumboNode* Child(const GumboNode* node, unsigned i) {
  return static_cast<const GumboNode*>(node->v.element.children.data[i]);
}

// Every node under `top` in document order, without recursion: a hostile page may nest deeply.
template <typename Visit>
void Walk(const GumboNode* top, Visit visit) {
  std::vector<const GumboNode*> pending{top};
  while (!pending.empty()) {
    const GumboNode* node = pending.back();
    pending.pop_back();
    // False from `visit` ends the whole walk, not just this branch.
    if (!visit(node)) return;
    if (node->type != GUMBO_NODE_ELEMENT) continue;
    // Pushed last to first, so the first child is popped next and its whole subtree comes before
    // its siblings. Counting down to 1 keeps the unsigned index from wrapping when there are no
    // children.
    for (unsigned i = node->v.element.children.length; i > 0; --i) {
      pending.push_back(Child(node, i - 1));
    }
  }
}

void AppendText(const GumboNode* top, std::string& text) {
  Walk(top, [&text](const GumboNode* node) {
    if (IsText(node)) text += node->v.text.text;
    return true;
  });
}

std::string Attribute(const GumboNode* node, const char* name) {
  const GumboAttribute* found = gumbo_get_attribute(&node->v.element.attributes, name);
  return found ? found->value : std::string();
}

// Matches whole words of the class list: "pagination top" has "pagination", "pagination-top" does
// not.
bool HasClass(const GumboNode* node, GumboTag tag, const std::string& name) {
  if (node->type != GUMBO_NODE_ELEMENT || node->v.element.tag != tag) return false;
  std::istringstream words(Attribute(node, "class"));
  for (std::string word; words >> word;) {
    if (word == name) return true;
  }
  return false;
}

// The first element, in document order, that `match` takes.
template <typename Match>
const GumboNode* Find(const GumboNode* top, Match match) {
  const GumboNode* found = nullptr;
  Walk(top, [&](const GumboNode* node) {
    // `match` is given elements only, so it may read `v.element` unchecked.
    if (node->type == GUMBO_NODE_ELEMENT && match(node)) found = node;
    return found == nullptr;
  });
  return found;
}

const GumboNode* FindClass(const GumboNode* top, GumboTag tag, const std::string& name) {
  return Find(top, [&](const GumboNode* node) { return HasClass(node, tag, name); });
}

const GumboNode* FindId(const GumboNode* top, GumboTag tag, const std::string& id) {
  return Find(top, [&](const GumboNode* node) {
    return node->v.element.tag == tag && Attribute(node, "id") == id;
  });
}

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

}  // namespace

std::optional<std::string> HtmlText(std::string_view html) {
  const auto document = Parse(html);
  if (!document) return std::nullopt;
  std::string text;
  AppendText((*document)->root, text);
  return text;
}

// A missing part leaves its field unset or false instead of failing the read: PhpbbSaysGone relies
// on seeing a page without a title.
std::optional<PhpbbPage> ReadPhpbbPage(std::string_view utf8) {
  const auto document = Parse(utf8);
  if (!document) return std::nullopt;
  const GumboNode* root = (*document)->root;
  PhpbbPage page;
  page.phpbb = FindId(root, GUMBO_TAG_BODY, "phpbb") != nullptr;
  const GumboNode* heading = FindClass(root, GUMBO_TAG_H2, "topic-title");
  const GumboNode* link = heading ? FirstChildElement(heading, GUMBO_TAG_A) : nullptr;
  // `emplace` sets the title even when the link holds no text; Found then turns the blank title
  // down.
  if (link) AppendText(link, page.titleUtf8.emplace());
  if (const GumboNode* pagination = FindClass(root, GUMBO_TAG_DIV, "pagination")) {
    page.postsText = LeadingText(pagination);
  }
  page.message = FindId(root, GUMBO_TAG_DIV, "message") != nullptr;
  page.loginForm = FindId(root, GUMBO_TAG_FORM, "login") != nullptr;
  return page;
}

std::string DeclaredCharset(std::string_view html) {
  // Browsers look for the declaration in the first 1024 bytes.
  const std::string start = AsciiLowered(std::string(html.substr(0, 1024)));
  for (size_t at = start.find("<meta"); at != std::string::npos; at = start.find("<meta", at + 1)) {
    const size_t end = start.find('>', at);
    // A tag cut off by the 1024-byte limit has no '>', and is read to the end.
    const std::string tag = start.substr(at, end == std::string::npos ? end : end - at);
    // Fits both `<meta charset="windows-1251">` and `content="text/html; charset=windows-1251"`;
    // quotes before the name are skipped and the one after it ends it.
    const size_t charset = tag.find("charset=");
    if (charset == std::string::npos) continue;
    size_t from = charset + 8;
    while (from < tag.size() && (tag[from] == '"' || tag[from] == '\'' || tag[from] == ' ')) {
      ++from;
    }
    size_t to = from;
    while (to < tag.size() && (std::isalnum(static_cast<unsigned char>(tag[to])) ||
                               tag[to] == '-' || tag[to] == '_')) {
      ++to;
    }
    return tag.substr(from, to - from);
  }
  // With nothing declared, PageText leaves the body as it came.
  return {};
}
