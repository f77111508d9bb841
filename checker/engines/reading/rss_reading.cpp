#include "checker/engines/reading/rss_reading.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "text/whole_number.h"

namespace {

// Far deeper than any feed: <rss>, <channel>, <item> and the item's elements are four.
constexpr size_t kMostNesting = 64;
// The longest reference read, "#x10FFFF": a longer run before ";" is text.
constexpr size_t kLongestReference = 8;

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
    return;
  }
  // The lead byte of a sequence with 1, 2 or 3 continuation bytes.
  static constexpr std::array<char32_t, 4> kLead = {0, 0xC0, 0xE0, 0xF0};
  const int tail = c < 0x800 ? 1 : c < 0x10000 ? 2 : 3;
  out += static_cast<char>(kLead[static_cast<size_t>(tail)] | (c >> (6 * tail)));
  for (int i = tail - 1; i >= 0; --i) out += static_cast<char>(0x80 | ((c >> (6 * i)) & 0x3F));
}

// The character a reference names ("amp", "#38", "#x26"); none for a name XML does not define
// and for a number no character has.
std::optional<char32_t> Referenced(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, char>, 5> kNamed = {
      {{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}}};
  for (const auto& [named, c] : kNamed) {
    if (name == named) return c;
  }
  if (name.size() < 2 || name[0] != '#') return std::nullopt;
  const bool hex = name[1] == 'x';
  const std::string_view digits = name.substr(hex ? 2 : 1);
  if (digits.empty()) return std::nullopt;
  char32_t value = 0;
  for (const char c : digits) {
    const int digit = hex                                           ? HexDigit(c)
                      : std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                                                                    : -1;
    if (digit < 0) return std::nullopt;
    value = value * (hex ? 16 : 10) + static_cast<char32_t>(digit);
  }
  if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
  return value;
}

// Appends character data with its references resolved; one that names nothing stays as written.
void AppendText(std::string_view text, std::string& out) {
  size_t at = 0;
  for (size_t amp = text.find('&'); amp != std::string_view::npos; amp = text.find('&', at)) {
    out.append(text.substr(at, amp - at));
    const size_t length = text.substr(amp + 1, kLongestReference + 1).find(';');
    const auto c =
        length == std::string_view::npos ? std::nullopt : Referenced(text.substr(amp + 1, length));
    if (c) {
      AppendUtf8(out, *c);
      at = amp + length + 2;
    } else {
      out += '&';
      at = amp + 1;
    }
  }
  out.append(text.substr(at));
}

struct Token {
  enum Kind { kStart, kEnd, kText, kCdata, kFinished, kBroken } kind;
  std::string_view name = {};  // of a start or an end tag
  std::string_view text = {};  // character data as written, or a CDATA section's content
  bool empty = false;          // a start tag that ends its element: <name/>
};

// The markup of an XML document one piece at a time, each byte looked at a bounded number of
// times. Comments, processing instructions and the document type declaration are passed over.
class Tokens {
 public:
  explicit Tokens(std::string_view body) : body_(body) {}

  Token Next() {
    for (;;) {
      if (at_ >= body_.size()) return {Token::kFinished};
      if (body_[at_] != '<') {
        const size_t end = std::min(body_.find('<', at_), body_.size());
        return {Token::kText, {}, Advance(end, end)};
      }
      const std::string_view rest = body_.substr(at_);
      if (rest.starts_with("<![CDATA[")) {
        const size_t end = body_.find("]]>", at_ + 9);
        if (end == std::string_view::npos) return Broken();
        at_ += 9;
        return {Token::kCdata, {}, Advance(end, end + 3)};
      }
      bool passed = false;
      if (rest.starts_with("<!--")) {
        passed = PassOver("-->");
      } else if (rest.starts_with("<?")) {
        passed = PassOver("?>");
      } else if (rest.starts_with("<!")) {
        passed = PassOverDeclaration();
      } else {
        return Tag();
      }
      if (!passed) return Broken();
    }
  }

 private:
  // The text from here to `end`, going on at `next`.
  std::string_view Advance(size_t end, size_t next) {
    const std::string_view text = body_.substr(at_, end - at_);
    at_ = next;
    return text;
  }

  Token Broken() {
    at_ = body_.size();
    return {Token::kBroken};
  }

  bool PassOver(std::string_view close) {
    const size_t end = body_.find(close, at_ + 2);
    if (end == std::string_view::npos) return false;
    at_ = end + close.size();
    return true;
  }

  // <!DOCTYPE rss ...>, its internal subset in brackets when it has one.
  bool PassOverDeclaration() {
    size_t end = body_.find_first_of("[>", at_);
    if (end != std::string_view::npos && body_[end] == '[') end = body_.find("]", end);
    if (end != std::string_view::npos) end = body_.find('>', end);
    if (end == std::string_view::npos) return false;
    at_ = end + 1;
    return true;
  }

  void PassBlanks() {
    while (at_ < body_.size() && IsBlank(body_[at_])) ++at_;
  }

  std::string_view Name() {
    const size_t start = at_;
    while (at_ < body_.size() && !IsBlank(body_[at_]) &&
           std::string_view("/>=<\"'").find(body_[at_]) == std::string_view::npos) {
      ++at_;
    }
    return body_.substr(start, at_ - start);
  }

  bool At(char c) const { return at_ < body_.size() && body_[at_] == c; }

  Token Tag() {
    const bool end = body_.substr(at_, 2) == "</";
    at_ += end ? 2 : 1;
    Token tag{end ? Token::kEnd : Token::kStart, Name()};
    if (tag.name.empty()) return Broken();
    for (;;) {
      PassBlanks();
      if (At('>')) break;
      if (!end && body_.substr(at_, 2) == "/>") {
        tag.empty = true;
        ++at_;
        break;
      }
      if (end || !PassOverAttribute()) return Broken();
    }
    ++at_;
    return tag;
  }

  // name="value" or name='value'.
  bool PassOverAttribute() {
    if (Name().empty()) return false;
    PassBlanks();
    if (!At('=')) return false;
    ++at_;
    PassBlanks();
    if (!At('"') && !At('\'')) return false;
    const size_t close = body_.find(body_[at_], at_ + 1);
    if (close == std::string_view::npos) return false;
    at_ = close + 1;
    return true;
  }

  std::string_view body_;
  size_t at_ = 0;
};

// The field of `item` an element of it holds; none for the elements a listing does not read.
std::string* FieldOf(RssItem& item, std::string_view element) {
  if (element == "link") return &item.link;
  if (element == "guid") return &item.guid;
  if (element == "pubDate") return &item.pubDate;
  if (element == "slash:comments") return &item.comments;
  return nullptr;
}

// Depths of the open elements: <rss> is 1, <channel> 2, an item 3 and the item's elements 4.
constexpr size_t kChannelDepth = 2;
constexpr size_t kItemDepth = 3;
constexpr size_t kFieldDepth = 4;

}  // namespace

std::optional<std::vector<RssItem>> ReadRssItems(std::string_view body, size_t most) {
  if (body.starts_with("\xEF\xBB\xBF")) body.remove_prefix(3);
  Tokens tokens(body);
  std::vector<std::string_view> open;
  bool channel = false;
  std::vector<RssItem> items;
  RssItem item;
  std::string* field = nullptr;  // the item's element being read
  const auto inItem = [&open] {
    return open.size() >= kItemDepth && open[kChannelDepth - 1] == "channel" &&
           open[kItemDepth - 1] == "item";
  };
  for (;;) {
    const Token token = tokens.Next();
    switch (token.kind) {
      case Token::kFinished:
      case Token::kBroken:
        return std::nullopt;
      case Token::kText:
        if (open.empty() && !Trimmed(token.text).empty()) return std::nullopt;
        if (field != nullptr && open.size() == kFieldDepth) AppendText(token.text, *field);
        break;
      case Token::kCdata:
        if (open.empty()) return std::nullopt;
        if (field != nullptr && open.size() == kFieldDepth) field->append(token.text);
        break;
      case Token::kStart:
        if (open.empty() && token.name != "rss") return std::nullopt;
        if (token.empty) break;
        open.push_back(token.name);
        if (open.size() > kMostNesting) return std::nullopt;
        if (open.size() == kChannelDepth && token.name == "channel") channel = true;
        if (open.size() == kItemDepth && inItem()) item = {};
        if (open.size() == kFieldDepth && inItem()) {
          field = FieldOf(item, token.name);
          if (field != nullptr && !field->empty()) field = nullptr;  // the first one counts
        }
        break;
      case Token::kEnd:
        if (open.empty() || open.back() != token.name) return std::nullopt;
        if (open.size() == kFieldDepth && field != nullptr) {
          *field = std::string(Trimmed(*field));
          field = nullptr;
        }
        if (open.size() == kItemDepth && inItem()) {
          if (items.size() < most) items.push_back(std::move(item));
          if (items.size() >= most) return items;
        }
        open.pop_back();
        if (open.empty()) return channel ? std::optional(std::move(items)) : std::nullopt;
        break;
    }
  }
}

namespace {

// A date's text read from its start, blanks around it left out.
class DateText {
 public:
  explicit DateText(std::string_view text) : text_(Trimmed(text)) {}

  bool AtEnd() const { return at_ == text_.size(); }
  size_t At() const { return at_; }

  // Whether there were any.
  bool PassBlanks() {
    const size_t start = at_;
    while (at_ < text_.size() && IsBlank(text_[at_])) ++at_;
    return at_ > start;
  }

  bool Take(char c) {
    if (at_ >= text_.size() || text_[at_] != c) return false;
    ++at_;
    return true;
  }

  std::string_view Letters() {
    const size_t start = at_;
    while (at_ < text_.size() && std::isalpha(static_cast<unsigned char>(text_[at_]))) ++at_;
    return text_.substr(start, at_ - start);
  }

  // `fewest` to `most` digits.
  std::optional<int> Digits(size_t fewest, size_t most) {
    const size_t start = at_;
    int value = 0;
    while (at_ < text_.size() && at_ - start < most &&
           std::isdigit(static_cast<unsigned char>(text_[at_]))) {
      value = value * 10 + (text_[at_++] - '0');
    }
    const bool followed =
        at_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at_]));
    if (at_ - start < fewest || followed) return std::nullopt;
    return value;
  }

 private:
  std::string_view text_;
  size_t at_ = 0;
};

bool SameLetters(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

template <size_t N>
std::optional<size_t> IndexOf(const std::array<std::string_view, N>& words, std::string_view word) {
  for (size_t i = 0; i < N; ++i) {
    if (SameLetters(words[i], word)) return i;
  }
  return std::nullopt;
}

constexpr std::array<std::string_view, 7> kDays = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// The zones RFC 822 names (its military letters aside, which it got backwards, but for Z), and
// UTC, which feeds write as often.
constexpr std::array<std::string_view, 12> kZones = {"UT",  "UTC", "GMT", "Z",   "EST", "EDT",
                                                     "CST", "CDT", "MST", "MDT", "PST", "PDT"};
constexpr std::array<int, 12> kZoneMinutes = {0,    0,    0,    0,    -300, -240,
                                              -360, -300, -420, -360, -480, -420};

bool IsLeap(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysIn(int month, int year) {
  static constexpr std::array<int, 12> kDaysIn = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return kDaysIn[static_cast<size_t>(month - 1)] + (month == 2 && IsLeap(year) ? 1 : 0);
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar (year 0 or later).
int64_t DaysSince1970(int year, int month, int day) {
  const int64_t y = year - (month <= 2 ? 1 : 0);
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t ofEra = y - era * 400;
  const int64_t ofYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const int64_t ofCycle = ofEra * 365 + ofEra / 4 - ofEra / 100 + ofYear;
  return era * 146097 + ofCycle - 719468;
}

// "+0100", "-0530", or a zone's name; minutes east of UTC.
std::optional<int> ZoneMinutes(DateText& date) {
  const bool east = date.Take('+');
  if (east || date.Take('-')) {
    const auto hhmm = date.Digits(4, 4);
    if (!hhmm || *hhmm % 100 >= 60) return std::nullopt;
    const int minutes = *hhmm / 100 * 60 + *hhmm % 100;
    return east ? minutes : -minutes;
  }
  const auto zone = IndexOf(kZones, date.Letters());
  if (!zone) return std::nullopt;
  return kZoneMinutes[*zone];
}

}  // namespace

std::optional<int64_t> RfcDateSeconds(std::string_view text) {
  DateText date(text);
  // The day's name is not held against the date: a feed that names the wrong day still dates.
  if (const std::string_view name = date.Letters(); !name.empty()) {
    if (!IndexOf(kDays, name) || !date.Take(',')) return std::nullopt;
    date.PassBlanks();
  }
  const auto day = date.Digits(1, 2);
  if (!day || !date.PassBlanks()) return std::nullopt;
  const auto month = IndexOf(kMonths, date.Letters());
  if (!month || !date.PassBlanks()) return std::nullopt;
  const size_t yearAt = date.At();
  auto year = date.Digits(2, 4);
  const size_t yearDigits = date.At() - yearAt;
  if (!year || yearDigits == 3 || !date.PassBlanks()) return std::nullopt;
  if (yearDigits == 2) *year += *year < 50 ? 2000 : 1900;  // as RFC 2822 reads RFC 822's years
  const auto hour = date.Digits(2, 2);
  if (!hour || !date.Take(':')) return std::nullopt;
  const auto minute = date.Digits(2, 2);
  const auto second = date.Take(':') ? date.Digits(2, 2) : std::optional(0);
  if (!minute || !second || !date.PassBlanks()) return std::nullopt;
  const auto zone = ZoneMinutes(date);
  if (!zone || !date.AtEnd()) return std::nullopt;
  const int monthNumber = static_cast<int>(*month) + 1;
  if (*day < 1 || *day > DaysIn(monthNumber, *year) || *hour > 23 || *minute > 59 || *second > 60) {
    return std::nullopt;
  }
  return DaysSince1970(*year, monthNumber, *day) * 86400 + *hour * 3600 + *minute * 60 + *second -
         int64_t{*zone} * 60;
}

std::string_view AddressPath(std::string_view address) {
  const size_t mark = address.find("://");
  const std::string_view scheme = address.substr(0, mark);
  const bool named =
      mark != std::string_view::npos && !scheme.empty() &&
      std::all_of(scheme.begin(), scheme.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
      });
  if (!named) return address;
  const size_t path = address.find_first_of("/?#", mark + 3);
  return path == std::string_view::npos ? std::string_view() : address.substr(path);
}
