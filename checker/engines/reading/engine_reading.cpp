/*
 * Turns an engine's raw answer into a TopicState, or into the checked values such a state is built
 * from. PageText brings a page to UTF-8, the count readers take a number out of text or JSON, and
 * FoundPosts or FoundReplies joins that number to a title. A count that can't be read stays an
 * empty optional until those two turn it into Failed. The rest works on addresses: ids and query
 * values are read out of them, and slugs are encoded to go into them. No state is kept between
 * calls.
 */
#include "checker/engines/reading/engine_reading.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "checker/engines/reading/html_reading.h"
#include "text/ascii_lowered.h"
#include "text/cp1251.h"
#include "text/whole_number.h"

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The length of a thousands separator at `at`: ",", ".", "'", a space, or a no-break or thin
// no-break space in UTF-8. Zero when there is none.
size_t SeparatorAt(std::string_view text, size_t at) {
  // `at` may equal the text's size, where substr gives an empty view that matches nothing; past it
  // substr would throw.
  for (const std::string_view separator : {",", ".", "'", " ", "\xC2\xA0", "\xE2\x80\xAF"}) {
    if (text.substr(at, separator.size()) == separator) return separator.size();
  }
  return 0;
}

bool IsAsciiAlnum(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The number whose first digit is at `at`, its groups of three after a separator with it;
// `at` ends past it.
std::optional<int64_t> GroupedNumber(std::string_view text, size_t& at) {
  std::string digits;
  while (at < text.size() && IsDigit(text[at])) digits += text[at++];
  // Groups of exactly three digits after a separator continue the number.
  while (digits.size() <= 18) {
    const size_t separator = SeparatorAt(text, at);
    const size_t group = at + separator;
    // In "1,234 posts" the group starts at 2 and a space follows it, so the digits become "1234"
    // and `at` 5. In "1,2345" the fourth digit refuses the group and `at` stays on the comma,
    // which lets callers see that the number was cut short.
    const bool three = separator > 0 && group + 3 <= text.size() && IsDigit(text[group]) &&
                       IsDigit(text[group + 1]) && IsDigit(text[group + 2]) &&
                       (group + 3 == text.size() || !IsDigit(text[group + 3]));
    if (!three) break;
    digits += text.substr(group, 3);
    at = group + 3;
  }
  return ReadDecimal<int64_t>(digits);
}

bool IsCp1251(std::string_view declared) {
  const std::string charset = AsciiLowered(declared);
  return charset == "windows-1251" || charset == "cp1251" || charset == "x-cp1251";
}

// A browser resolves "." and ".." segments, "%2e" for a dot too, out of the path.
bool IsDotSegment(std::string_view segment) {
  std::string plain;
  for (size_t at = 0; at < segment.size(); ++at) {
    // The size test comes first, so a "%" near the end is kept as it is rather than read past.
    if (segment[at] == '%' && segment.size() - at >= 3 && segment[at + 1] == '2' &&
        (segment[at + 2] == 'e' || segment[at + 2] == 'E')) {
      plain += '.';
      at += 2;
    } else {
      plain += segment[at];
    }
  }
  return plain == "." || plain == "..";
}

}  // namespace

bool IsBlankText(std::string_view text) {
  // The byte must be unsigned: where char is signed, the bytes of Cyrillic UTF-8 would be negative
  // and pass for blanks.
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return c <= ' '; });
}

TopicState Failed(std::string problem) {
  // `kind` keeps its default, kFailed.
  TopicState state;
  state.problem = std::move(problem);
  return state;
}

TopicState Missing() {
  TopicState state;
  state.kind = TopicKind::kMissing;
  return state;
}

TopicState FoundReplies(std::string title, std::optional<int64_t> replies, std::string slug) {
  if (IsBlankText(title)) return Failed("topic without a title");
  // The upper bound keeps the cast to int32_t below exact.
  if (!replies || *replies < 0 || *replies > std::numeric_limits<int32_t>::max()) {
    return Failed("topic without a believable count");
  }
  TopicState state;
  state.kind = TopicKind::kFound;
  state.facts = {std::move(title), static_cast<int32_t>(*replies), std::move(slug)};
  return state;
}

TopicState FoundPosts(std::string title, std::optional<int64_t> posts, std::string slug) {
  // The opening post always counts, so 1 post is 0 replies and 0 posts can't be a topic. Checking
  // first also keeps the subtraction from overflowing.
  if (!posts || *posts < 1) return Failed("topic without a believable post count");
  return FoundReplies(std::move(title), *posts - 1, std::move(slug));
}

std::optional<int64_t> CountValue(const JsonField& field) {
  // A negative integer passes here; FoundReplies and FoundPosts refuse it.
  if (field.kind == JsonKind::kInteger) return field.integer;
  // "-0" and "-5" are no counts, and a count with a sign is no count at all.
  if (field.kind != JsonKind::kString || field.text.empty() || !IsDigit(field.text[0])) {
    return std::nullopt;
  }
  return ReadDecimal<int64_t>(field.text);
}

std::optional<int64_t> FirstNumber(std::string_view text) {
  size_t at = 0;
  while (at < text.size() && !IsDigit(text[at])) ++at;
  if (at == text.size()) return std::nullopt;
  // "-5", "+5", "x5", ".5": the digits are part of something else.
  if (at > 0 && (IsAsciiAlnum(text[at - 1]) ||
                 std::string_view("+-.").find(text[at - 1]) != std::string_view::npos)) {
    return std::nullopt;
  }
  size_t end = at;
  // "1.234" gives 1234, as the dot is a separator before three digits. In "1,23" `end` stops on
  // the comma with a digit after it, so the test below refuses it, while the full stop in "Total:
  // 5." leaves 5 standing.
  const auto number = GroupedNumber(text, end);
  // "1e3", "5th", "1.5", "1,23": the number goes on in some other way.
  const bool goesOn =
      end < text.size() &&
      (IsAsciiAlnum(text[end]) ||
       ((text[end] == '.' || text[end] == ',') && end + 1 < text.size() && IsDigit(text[end + 1])));
  if (goesOn) return std::nullopt;
  return number;
}

std::optional<int64_t> WholeCount(std::string_view text) {
  while (!text.empty() && IsBlankText(text.substr(0, 1))) text.remove_prefix(1);
  while (!text.empty() && IsBlankText(text.substr(text.size() - 1))) text.remove_suffix(1);
  if (text.empty() || !IsDigit(text[0])) return std::nullopt;
  size_t end = 0;
  const auto number = GroupedNumber(text, end);
  // "1,234 posts" stops at 5 of 11 characters and is refused here, though FirstNumber reads 1234
  // from it.
  if (end != text.size()) return std::nullopt;
  return number;
}

std::string PageText(const EngineReply& reply) {
  std::string charset;
  if (const size_t at = reply.contentType.find("charset="); at != std::string::npos) {
    charset = reply.contentType.substr(at + 8);
    charset = charset.substr(0, charset.find_first_of("; \""));
  } else {
    charset = DeclaredCharset(reply.body);
  }
  // Text in a charset other than these names of cp1251 is returned byte for byte.
  return IsCp1251(charset) ? Cp1251ToUtf8(reply.body) : reply.body;
}

int64_t PageOfPost(int64_t post, int64_t postsPerPage) {
  // At 20 posts a page, post 20 gives 19 / 20 + 1 = 1 and post 21 gives 2. `postsPerPage` must not
  // be zero.
  return (post - 1) / postsPerPage + 1;
}

std::string EncodePath(std::string_view path) {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (const unsigned char c : path) {
    // "/" and "%" are encoded too, so pass one segment at a time, not yet encoded.
    if (std::isalnum(c) || c == '-' || c == '_' || c == '~' || c == '.') {
      encoded += static_cast<char>(c);
    } else {
      encoded += {'%', kHex[c >> 4], kHex[c & 15]};
    }
  }
  return encoded;
}

std::string SlugPath(std::string_view slug) {
  std::string path;
  size_t start = 0;
  // `start` equal to the size still yields a last, empty segment, so "a/" keeps its slash;
  // "a/../b" becomes "a/b".
  while (start <= slug.size()) {
    const size_t end = std::min(slug.find('/', start), slug.size());
    const std::string_view segment = slug.substr(start, end - start);
    if (!IsDotSegment(segment)) path += (path.empty() ? "" : "/") + EncodePath(segment);
    start = end + 1;
  }
  return path;
}

std::string AddressSegment(std::string_view segment) {
  if (segment.empty() || IsDotSegment(segment)) return {};
  const bool addressForm = std::all_of(segment.begin(), segment.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '_' || c == '~' || c == '.' || c == '%';
  });
  // One character outside the set has the whole segment encoded, its "%" included: "100% sure"
  // becomes "100%25%20sure".
  return addressForm ? std::string(segment) : EncodePath(segment);
}

std::optional<uint32_t> LeadingId(std::string_view text) {
  size_t end = 0;
  while (end < text.size() && IsDigit(text[end])) ++end;
  // The largest uint32_t, 4294967295, has 10 digits; leading zeros count towards the limit.
  if (end == 0 || end > 10) return std::nullopt;
  const auto id = ReadDecimal<int64_t>(text.substr(0, end));
  if (!id || *id < 1 || *id > std::numeric_limits<uint32_t>::max()) return std::nullopt;
  return static_cast<uint32_t>(*id);
}

std::optional<std::string_view> QueryValue(std::string_view pathAndQuery, std::string_view name) {
  const size_t query = pathAndQuery.find('?');
  if (query == std::string_view::npos) return std::nullopt;
  std::string_view rest = pathAndQuery.substr(query + 1);
  rest = rest.substr(0, rest.find('#'));
  while (!rest.empty()) {
    const std::string_view pair = rest.substr(0, rest.find('&'));
    // The whole name must match, so "tid=5" doesn't answer for "t". Requiring "=" also keeps the
    // substr below within the pair.
    if (pair.substr(0, pair.find('=')) == name && pair.find('=') != std::string_view::npos) {
      // The value is a view into the caller's text, still percent-encoded.
      return pair.substr(name.size() + 1);
    }
    // The last pair has no "&" after it, so the step is capped at what is left.
    rest.remove_prefix(std::min(rest.size(), pair.size() + 1));
  }
  return std::nullopt;
}

bool HoldsAnyCase(std::string_view text, std::string_view part) {
  return AsciiLowered(text).find(AsciiLowered(part)) != std::string::npos;
}
