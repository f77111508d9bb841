#include "checker/engines/reading/html_reading.h"

#include <gumbo.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csetjmp>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <vector>

#include "checker/engines/reading/html_bounds.h"
#include "text/ascii_lowered.h"

namespace {

// The parser's memory and time for one page, whatever its shape: some shapes make it build
// hundreds of elements for a few bytes (formatting elements it re-creates in every block), which
// no look at the bytes beforehand can bound.
constexpr size_t kMaxParserBytes = 24 * 1024 * 1024;
constexpr std::chrono::seconds kMaxParserTime{2};
constexpr size_t kMallocShare = 16;

// A parsed page. Every allocation of its parse is listed here, so that all of it is freed at
// once, a parse abandoned midway included.
class Page final : public HtmlDocument {
 public:
  Page() {
    options_.max_errors = 0;  // the parser copies its open elements with each error: none kept
    options_.allocator = [](void* arena, size_t size) {
      return static_cast<Page*>(arena)->Allocate(size);
    };
    options_.deallocator = [](void* arena, void* block) { static_cast<Page*>(arena)->Free(block); };
    options_.userdata = this;
  }
  ~Page() {
    while (first_) Free(first_ + 1);
  }
  Page(const Page&) = delete;
  Page& operator=(const Page&) = delete;

  // False when the parse went beyond the bounds.
  bool Read(std::string_view html) {
    deadline_ = std::chrono::steady_clock::now() + kMaxParserTime;
    // The parser is C and its memory is all here, so leaving it midway skips nothing.
    if (setjmp(escape_) != 0) return false;
    output_ = gumbo_parse_with_options(&options_, html.data(), html.size());
    return true;
  }
  const GumboNode* Root() const override { return output_->root; }

 private:
  struct alignas(std::max_align_t) Header {
    Header* previous;
    Header* next;
    size_t size;
  };

  void* Allocate(size_t size) {
    // The parser makes many small blocks, so the list's and malloc's own share is counted too.
    const size_t cost = sizeof(Header) + size + kMallocShare;
    if (used_ + cost > kMaxParserBytes || std::chrono::steady_clock::now() > deadline_) {
      std::longjmp(escape_, 1);
    }
    auto* header = static_cast<Header*>(std::malloc(sizeof(Header) + size));
    if (!header) std::longjmp(escape_, 1);
    *header = {nullptr, first_, cost};
    if (first_) first_->previous = header;
    first_ = header;
    used_ += cost;
    return header + 1;
  }
  void Free(void* block) {
    if (!block) return;
    Header* header = static_cast<Header*>(block) - 1;
    (header->previous ? header->previous->next : first_) = header->next;
    if (header->next) header->next->previous = header->previous;
    used_ -= header->size;
    std::free(header);
  }

  GumboOptions options_ = kGumboDefaultOptions;
  GumboOutput* output_ = nullptr;
  std::jmp_buf escape_;
  std::chrono::steady_clock::time_point deadline_;
  Header* first_ = nullptr;
  size_t used_ = 0;
};

// Items nest within the parser's own bounds; this bounds the reading's recursion further.
constexpr int kMaxItemNesting = 32;

// A property's value as microdata defines it: an attribute for the elements that carry one,
// else the element's text.
std::string PropertyValue(const GumboNode* node) {
  switch (node->v.element.tag) {
    case GUMBO_TAG_META:
      return Attribute(node, "content");
    case GUMBO_TAG_LINK:
    case GUMBO_TAG_A:
    case GUMBO_TAG_AREA:
      return Attribute(node, "href");
    case GUMBO_TAG_TIME:
      return Attribute(node, "datetime");
    case GUMBO_TAG_DATA:
    case GUMBO_TAG_METER:
      return Attribute(node, "value");
    default: {
      std::string text;
      AppendText(node, text);
      return text;
    }
  }
}

void TellItem(const GumboNode* item, JsonEvents& events, int depth);

// The properties of the item at `item`: its descendants' itemprops, a nested item's own left to
// it.
void TellProperties(const GumboNode* item, JsonEvents& events, int depth) {
  std::vector<const GumboNode*> pending;
  for (unsigned i = item->v.element.children.length; i > 0; --i) {
    pending.push_back(Child(item, i - 1));
  }
  while (!pending.empty()) {
    const GumboNode* node = pending.back();
    pending.pop_back();
    if (node->type != GUMBO_NODE_ELEMENT) continue;
    const bool scope = HasAttribute(node, "itemscope");
    if (HasAttribute(node, "itemprop")) {
      std::istringstream names(Attribute(node, "itemprop"));
      for (std::string name; names >> name;) {
        events.Key(name);
        if (scope) {
          TellItem(node, events, depth + 1);
        } else {
          events.Value({JsonKind::kString, PropertyValue(node)});
        }
      }
    }
    if (scope) continue;
    for (unsigned i = node->v.element.children.length; i > 0; --i) {
      pending.push_back(Child(node, i - 1));
    }
  }
}

void TellItem(const GumboNode* item, JsonEvents& events, int depth) {
  events.Open(false);
  if (depth < kMaxItemNesting) {
    std::istringstream types(Attribute(item, "itemtype"));
    for (std::string type; types >> type;) {
      events.Key("@type");
      events.Value({JsonKind::kString, type});
    }
    TellProperties(item, events, depth);
  }
  events.Close();
}

bool IsJsonLd(const GumboNode* node) {
  return node->type == GUMBO_NODE_ELEMENT && node->v.element.tag == GUMBO_TAG_SCRIPT &&
         AsciiLowered(Attribute(node, "type")) == "application/ld+json";
}

}  // namespace

std::unique_ptr<HtmlDocument> ParseHtml(std::string_view html) {
  if (!FitsParserBounds(html)) return nullptr;
  auto page = std::make_unique<Page>();
  if (!page->Read(html)) return nullptr;
  return page;
}

bool IsText(const GumboNode* node) {
  return node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE ||
         node->type == GUMBO_NODE_CDATA;
}

void AppendText(const GumboNode* top, std::string& text) {
  Walk(top, [&text](const GumboNode* node) {
    if (IsText(node)) text += node->v.text.text;
    return true;
  });
}

bool HasAttribute(const GumboNode* element, const char* name) {
  return gumbo_get_attribute(&element->v.element.attributes, name) != nullptr;
}

std::string Attribute(const GumboNode* element, const char* name) {
  const GumboAttribute* found = gumbo_get_attribute(&element->v.element.attributes, name);
  return found ? found->value : std::string();
}

bool HasClass(const GumboNode* node, GumboTag tag, const std::string& name) {
  if (node->type != GUMBO_NODE_ELEMENT || node->v.element.tag != tag) return false;
  std::istringstream words(Attribute(node, "class"));
  for (std::string word; words >> word;) {
    if (word == name) return true;
  }
  return false;
}

const GumboNode* FindClass(const GumboNode* top, GumboTag tag, const std::string& name) {
  return Find(top, [&](const GumboNode* node) { return HasClass(node, tag, name); });
}

const GumboNode* FindId(const GumboNode* top, GumboTag tag, const std::string& id) {
  return Find(top, [&](const GumboNode* node) {
    return node->v.element.tag == tag && Attribute(node, "id") == id;
  });
}

std::optional<std::string> HtmlText(std::string_view html) {
  const auto document = ParseHtml(html);
  if (!document) return std::nullopt;
  std::string text;
  AppendText(document->Root(), text);
  return text;
}

bool ReadSchemaData(std::string_view utf8, std::vector<std::string>& jsonLd, JsonEvents& items) {
  const auto document = ParseHtml(utf8);
  if (!document) return false;
  Walk(document->Root(), [&](const GumboNode* node) {
    if (IsJsonLd(node)) AppendText(node, jsonLd.emplace_back());
    // An item that is no other item's property stands at the top.
    if (node->type == GUMBO_NODE_ELEMENT && HasAttribute(node, "itemscope") &&
        !HasAttribute(node, "itemprop")) {
      TellItem(node, items, 0);
    }
    return true;
  });
  return true;
}

std::optional<std::string> FirstAttribute(const HtmlDocument& page, GumboTag tag,
                                          const char* attribute) {
  const GumboNode* found = Find(page.Root(), [&](const GumboNode* node) {
    return node->v.element.tag == tag && HasAttribute(node, attribute);
  });
  if (!found) return std::nullopt;
  return Attribute(found, attribute);
}

std::string DeclaredCharset(std::string_view html) {
  // Browsers look for the declaration in the first 1024 bytes.
  const std::string start = AsciiLowered(std::string(html.substr(0, 1024)));
  for (size_t at = start.find("<meta"); at != std::string::npos; at = start.find("<meta", at + 1)) {
    const size_t end = start.find('>', at);
    const std::string tag = start.substr(at, end == std::string::npos ? end : end - at);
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
  return {};
}
