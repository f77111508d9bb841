#include "checker/html_reading.h"

#include <gumbo.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <sstream>
#include <vector>

namespace {

using Document = std::unique_ptr<GumboOutput, void (*)(GumboOutput*)>;

// Far deeper than any real page. The parser's time and memory grow with the square of the
// nesting (5,000 nested elements take seconds and 250 MB), so deeper pages are not parsed.
constexpr int kMaxNesting = 500;

bool IsVoidElement(std::string_view name) {
  for (const std::string_view empty : {"area", "base", "br", "col", "embed", "hr", "img", "input",
                                       "link", "meta", "param", "source", "track", "wbr"}) {
    if (name == empty) return true;
  }
  return false;
}

// An estimate from above of how deep the elements nest: start tags that can hold something, less
// end tags.
bool NestsTooDeep(std::string_view html) {
  int depth = 0;
  for (size_t at = html.find('<'); at != std::string_view::npos; at = html.find('<', at + 1)) {
    const std::string_view rest = html.substr(at + 1);
    if (!rest.empty() && rest.front() == '/') {
      depth = std::max(depth - 1, 0);
      continue;
    }
    const auto end =
        rest.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    std::string name(rest.substr(0, end));
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (name.empty() || !std::isalpha(static_cast<unsigned char>(name.front())) ||
        IsVoidElement(name)) {
      continue;
    }
    if (++depth > kMaxNesting) return true;
  }
  return false;
}

// None for a page nested too deeply to parse.
std::optional<Document> Parse(std::string_view html) {
  if (NestsTooDeep(html)) return std::nullopt;
  return Document(gumbo_parse_with_options(&kGumboDefaultOptions, html.data(), html.size()),
                  [](GumboOutput* output) { gumbo_destroy_output(&kGumboDefaultOptions, output); });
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
    if (!visit(node)) return;
    if (node->type != GUMBO_NODE_ELEMENT) continue;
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

bool HasClass(const GumboNode* node, GumboTag tag, const std::string& name) {
  if (node->type != GUMBO_NODE_ELEMENT || node->v.element.tag != tag) return false;
  const GumboAttribute* classes = gumbo_get_attribute(&node->v.element.attributes, "class");
  if (!classes) return false;
  std::istringstream words(classes->value);
  for (std::string word; words >> word;) {
    if (word == name) return true;
  }
  return false;
}

// The first element, in document order, of that tag and class.
const GumboNode* Find(const GumboNode* top, GumboTag tag, const std::string& name) {
  const GumboNode* found = nullptr;
  Walk(top, [&](const GumboNode* node) {
    if (HasClass(node, tag, name)) found = node;
    return found == nullptr;
  });
  return found;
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

std::string HtmlText(std::string_view html) {
  const auto document = Parse(html);
  std::string text;
  if (document) AppendText((*document)->root, text);
  return text;
}

std::optional<PhpbbTopic> ReadPhpbbTopic(std::string_view html) {
  const auto document = Parse(html);
  if (!document) return std::nullopt;
  const GumboNode* root = (*document)->root;
  const GumboNode* heading = Find(root, GUMBO_TAG_H2, "topic-title");
  const GumboNode* link = heading ? FirstChildElement(heading, GUMBO_TAG_A) : nullptr;
  const GumboNode* pagination = Find(root, GUMBO_TAG_DIV, "pagination");
  if (!link || !pagination) return std::nullopt;
  PhpbbTopic topic;
  AppendText(link, topic.titleUtf8);
  topic.postsText = LeadingText(pagination);
  return topic;
}
