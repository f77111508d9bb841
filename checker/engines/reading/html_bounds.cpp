#include "checker/engines/reading/html_bounds.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace {

// Far deeper and larger than any forum page; the parser's time grows with nesting times length.
constexpr size_t kMaxNesting = 256;
constexpr size_t kMaxElements = 50000;
constexpr size_t kMaxAttributes = 100000;
// An end tag that closes nothing makes the parser look through the open elements for it, so such
// tags cost it their number times the nesting; forum pages have a few.
constexpr size_t kMaxStraySearch = 5000000;

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool IsAlpha(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) != 0;
}

bool EndsAttributeName(char c) {
  return IsSpace(c) || c == '/' || c == '>' || c == '=';
}

bool OneOf(std::string_view name, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

bool IsVoid(std::string_view name) {
  return OneOf(name, {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta",
                      "param", "source", "track", "wbr"});
}

// Elements whose text the parser does not read as tags, outside SVG and MathML.
bool IsRawText(std::string_view name) {
  return OneOf(name, {"script", "style", "textarea", "title", "xmp", "iframe", "noembed",
                      "noframes", "plaintext"});
}

// Elements a start tag of the same name closes, as unclosed list items and paragraphs are.
bool ClosesItsLike(std::string_view name) {
  return OneOf(name, {"p", "li", "dt", "dd", "option", "tr", "td", "th"});
}

// The parser makes one of each whatever the page says.
bool IsFrame(std::string_view name) {
  return OneOf(name, {"html", "head", "body"});
}

class Scan {
 public:
  explicit Scan(std::string_view html) : html_(html) {}

  bool Fits() {
    for (size_t at = html_.find('<'); at != std::string_view::npos; at = html_.find('<', at)) {
      at = Markup(at);
      if (open_.size() > kMaxNesting || elements_ > kMaxElements || attributes_ > kMaxAttributes ||
          straySearch_ > kMaxStraySearch) {
        return false;
      }
    }
    return true;
  }

 private:
  // Reads the markup at `at` (a "<"); the place to go on from.
  size_t Markup(size_t at) {
    const std::string_view rest = html_.substr(at);
    if (rest.substr(0, 4) == "<!--") return CommentEnd(at);
    if (rest.size() < 2) return std::string_view::npos;
    if (rest[1] == '!' || rest[1] == '?') return After('>', at);
    if (rest[1] == '/') {
      if (rest.size() < 3 || !IsAlpha(rest[2])) return After('>', at);
      size_t end = at + 2;
      const std::string name = Name(end);
      if (!open_.empty() && open_.back() == name) {
        open_.pop_back();
      } else {
        straySearch_ += open_.size();
      }
      return After('>', end);
    }
    if (!IsAlpha(rest[1])) return at + 1;
    return StartTag(at + 1);
  }

  // The earliest place any comment syntax could end: ending early only reads more as tags.
  size_t CommentEnd(size_t at) const {
    const size_t plain = html_.find("-->", at + 2);
    const size_t bang = html_.find("--!>", at + 2);
    const size_t end = std::min(plain, bang);
    return end == std::string_view::npos ? end : end + 3;
  }

  size_t After(char c, size_t from) const {
    const size_t found = html_.find(c, from);
    return found == std::string_view::npos ? found : found + 1;
  }

  std::string Name(size_t& at) const {
    std::string name;
    while (at < html_.size() && !IsSpace(html_[at]) && html_[at] != '/' && html_[at] != '>') {
      name += static_cast<char>(std::tolower(static_cast<unsigned char>(html_[at++])));
    }
    return name;
  }

  size_t StartTag(size_t at) {
    const std::string name = Name(at);
    at = Attributes(at);
    if (at == std::string_view::npos || IsFrame(name)) return at;
    ++elements_;
    if (IsVoid(name)) return at;
    if (IsRawText(name) && !Foreign()) return RawTextEnd(name, at);
    if (ClosesItsLike(name) && !open_.empty() && open_.back() == name) open_.pop_back();
    open_.push_back(name);
    return at;
  }

  // Counts the attributes of a tag from after its name; the place after its ">".
  size_t Attributes(size_t at) {
    while (at < html_.size()) {
      const char c = html_[at];
      if (c == '>') return at + 1;
      if (IsSpace(c) || c == '/') {
        ++at;
        continue;
      }
      ++attributes_;
      ++at;  // a name may start with "="
      while (at < html_.size() && !EndsAttributeName(html_[at])) ++at;
      while (at < html_.size() && IsSpace(html_[at])) ++at;
      if (at < html_.size() && html_[at] == '=') at = Value(at + 1);
    }
    return std::string_view::npos;
  }

  size_t Value(size_t at) {
    while (at < html_.size() && IsSpace(html_[at])) ++at;
    if (at < html_.size() && (html_[at] == '"' || html_[at] == '\''))
      return After(html_[at], at + 1);
    while (at < html_.size() && !IsSpace(html_[at]) && html_[at] != '>') ++at;
    return at;
  }

  bool Foreign() const {
    return std::any_of(open_.begin(), open_.end(),
                       [](const std::string& name) { return name == "svg" || name == "math"; });
  }

  // Raw text ends at the first "</name" followed by a space, "/" or ">".
  size_t RawTextEnd(const std::string& name, size_t at) const {
    const std::string close = "</" + name;
    for (; at < html_.size(); ++at) {
      at = html_.find('<', at);
      if (at == std::string_view::npos) return at;
      const std::string_view candidate = html_.substr(at, close.size() + 1);
      if (candidate.size() <= close.size()) return std::string_view::npos;
      const bool same = std::equal(
          close.begin(), close.end(), candidate.begin(),
          [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
      if (same &&
          (IsSpace(candidate.back()) || candidate.back() == '/' || candidate.back() == '>')) {
        return at;
      }
    }
    return std::string_view::npos;
  }

  std::string_view html_;
  std::vector<std::string> open_;
  size_t elements_ = 0;
  size_t attributes_ = 0;
  size_t straySearch_ = 0;
};

}  // namespace

bool FitsParserBounds(std::string_view html) {
  return Scan(html).Fits();
}
