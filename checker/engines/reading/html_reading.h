#pragma once
// Reading HTML with a real parser (gumbo), for the engines that read pages: a page parsed within
// bounds, the few ways of walking it, and what more than one engine reads from a page. Pages
// nested or crowded beyond any forum's are not parsed, so that no page can cost more than a little
// time and memory.
#include <gumbo.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "checker/engines/reading/json_reading.h"

// A parsed page; all of its memory goes with it.
class HtmlDocument {
 public:
  virtual ~HtmlDocument() = default;
  virtual const GumboNode* Root() const = 0;
};

// None for a page nested or crowded too much to be a forum's page.
std::unique_ptr<HtmlDocument> ParseHtml(std::string_view html);

inline const GumboNode* Child(const GumboNode* node, unsigned i) {
  return static_cast<const GumboNode*>(node->v.element.children.data[i]);
}

// Every node under `top` in document order while `visit` returns true, without recursion: a
// hostile page may nest deeply.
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

// The first element, in document order, that `match` takes; none when no element does.
template <typename Match>
const GumboNode* Find(const GumboNode* top, Match match) {
  const GumboNode* found = nullptr;
  Walk(top, [&](const GumboNode* node) {
    if (node->type == GUMBO_NODE_ELEMENT && match(node)) found = node;
    return found == nullptr;
  });
  return found;
}

bool IsText(const GumboNode* node);
// Appends the text under `top`, markup left out.
void AppendText(const GumboNode* top, std::string& text);
bool HasAttribute(const GumboNode* element, const char* name);
// The attribute's value; empty when the element has none.
std::string Attribute(const GumboNode* element, const char* name);
// Whether `node` is a `tag` element with `name` among its classes.
bool HasClass(const GumboNode* node, GumboTag tag, const std::string& name);
const GumboNode* FindClass(const GumboNode* top, GumboTag tag, const std::string& name);
const GumboNode* FindId(const GumboNode* top, GumboTag tag, const std::string& id);

// The text `html` shows: entities decoded, markup left out. None for markup nested or crowded
// too much to be a title.
std::optional<std::string> HtmlText(std::string_view html);

// A page's schema.org data: the text of each JSON-LD block (<script type="application/ld+json">),
// and its microdata items told to `items` as JSON objects would be: "@type" from itemtype, each
// itemprop a member, a nested item an object. False for a page beyond the parser's bounds.
bool ReadSchemaData(std::string_view utf8, std::vector<std::string>& jsonLd, JsonEvents& items);

// The value of `attribute` on the first `tag` element that has it: <html id="XF">. None when no
// such element has it.
std::optional<std::string> FirstAttribute(const HtmlDocument& page, GumboTag tag,
                                          const char* attribute);

// The charset a page declares in a <meta> near its start, lowercased; empty when none.
std::string DeclaredCharset(std::string_view html);
