#include "checker/forum_engine.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <vector>

#include "checker/ascii_lowered.h"
#include "checker/html_reading.h"
#include "checker/json_reading.h"
#include "text/cp1251.h"
#include "text/whole_number.h"

namespace {

TopicState Failed(std::string problem) {
  TopicState state;
  state.problem = std::move(problem);
  return state;
}

TopicState Missing() {
  TopicState state;
  state.kind = TopicKind::kMissing;
  return state;
}

// Engines send counts as numbers or, like NodeBB, as numeric strings.
std::optional<int64_t> CountValue(const JsonField& field) {
  if (field.kind == JsonKind::kInteger) return field.integer;
  if (field.kind != JsonKind::kString) return std::nullopt;
  return ReadDecimal<int64_t>(field.text);
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The length of a thousands separator at `at`: ",", ".", "'", a space, or a no-break or thin
// no-break space in UTF-8. Zero when there is none.
size_t SeparatorAt(std::string_view text, size_t at) {
  for (const std::string_view separator : {",", ".", "'", " ", "\xC2\xA0", "\xE2\x80\xAF"}) {
    if (text.substr(at, separator.size()) == separator) return separator.size();
  }
  return 0;
}

// The first number: "5 posts", "5 сообщений", "Сообщений: 5", "1,234 posts", "1 234 posts".
std::optional<int64_t> FirstNumber(std::string_view text) {
  size_t at = 0;
  while (at < text.size() && !IsDigit(text[at])) ++at;
  if (at == text.size()) return std::nullopt;
  std::string digits;
  while (at < text.size() && IsDigit(text[at])) digits += text[at++];
  // Groups of exactly three digits after a separator continue the number.
  while (digits.size() <= 18) {
    const size_t separator = SeparatorAt(text, at);
    const size_t group = at + separator;
    const bool three = separator > 0 && group + 3 <= text.size() && IsDigit(text[group]) &&
                       IsDigit(text[group + 1]) && IsDigit(text[group + 2]) &&
                       (group + 3 == text.size() || !IsDigit(text[group + 3]));
    if (!three) break;
    digits += text.substr(group, 3);
    at = group + 3;
  }
  return ReadDecimal<int64_t>(digits);
}

// A title of blanks says no more than an empty one.
bool IsBlank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return c <= ' '; });
}

// The engine counts the opening post; the checker answers replies only.
TopicState Found(std::string title, std::optional<int64_t> posts, std::string slug = {}) {
  if (IsBlank(title)) return Failed("topic without a title");
  if (!posts || *posts < 1 || *posts - 1 > std::numeric_limits<int32_t>::max()) {
    return Failed("topic without a believable post count");
  }
  TopicState state;
  state.kind = TopicKind::kFound;
  state.facts = {std::move(title), static_cast<int32_t>(*posts - 1), std::move(slug)};
  return state;
}

std::optional<std::vector<JsonField>> Fields(const EngineReply& reply,
                                             const std::vector<JsonPath>& paths) {
  return ReadJsonFields(reply.body, paths);
}

TopicState ReadDiscourse(const EngineReply& reply) {
  const auto f = Fields(reply, {{"title"}, {"posts_count"}});
  if (!f) return Failed("engine answer is not JSON");
  if ((*f)[0].kind != JsonKind::kString) return Failed("answer without a title");
  return Found((*f)[0].text, CountValue((*f)[1]));
}

bool DiscourseSaysGone(const EngineReply& reply) {
  const auto f = Fields(reply, {{"errors"}, {"error_type"}});
  return f && (*f)[0].kind == JsonKind::kArray && (*f)[1].kind == JsonKind::kString;
}

TopicState ReadFlarum(const EngineReply& reply) {
  const auto f = Fields(reply, {{"data", "attributes"},
                                {"data", "attributes", "title"},
                                {"data", "attributes", "commentCount"}});
  if (!f) return Failed("engine answer is not JSON");
  if ((*f)[0].kind != JsonKind::kObject) return Failed("answer without data.attributes");
  if ((*f)[1].kind != JsonKind::kString) return Failed("answer without a title");
  return Found((*f)[1].text, CountValue((*f)[2]));
}

bool FlarumSaysGone(const EngineReply& reply) {
  const auto f = Fields(reply, {{"errors"}, {"errors", "0", "code"}});
  return f && (*f)[0].kind == JsonKind::kArray && (*f)[1].kind == JsonKind::kString;
}

TopicState ReadNodebb(const EngineReply& reply) {
  const auto f = Fields(reply, {{"titleRaw"}, {"title"}, {"postcount"}, {"slug"}});
  if (!f) return Failed("engine answer is not JSON");
  const JsonField& raw = (*f)[0];
  const JsonField& title = (*f)[1];
  std::optional<std::string> text;
  // Older versions send `title` HTML-escaped and the plain one as `titleRaw`.
  if (raw.kind == JsonKind::kString) {
    text = raw.text;
  } else if (title.kind == JsonKind::kString) {
    text = HtmlText(title.text);
  }
  if (!text) return Failed("answer without a readable title");
  return Found(std::move(*text), CountValue((*f)[2]), (*f)[3].text);
}

// A guest gets "not-authorized"; a missing topic NodeBB's 404 page data, titled by a
// translation key, or (1.4) a bare "Not Found" that only its X-Powered-By tells from a proxy's.
bool NodebbSaysGone(const EngineReply& reply) {
  if (reply.poweredBy == "NodeBB") return true;
  const auto f = Fields(reply, {{}, {"title"}});
  if (!f) return false;
  const JsonField& answer = (*f)[0];
  const JsonField& title = (*f)[1];
  return (answer.kind == JsonKind::kString && answer.text == "not-authorized") ||
         (title.kind == JsonKind::kString && title.text.rfind("[[global:40", 0) == 0);
}

bool IsCp1251(std::string_view declared) {
  const std::string charset = AsciiLowered(declared);
  return charset == "windows-1251" || charset == "cp1251" || charset == "x-cp1251";
}

// The page as UTF-8: by the charset of its Content-Type, else of its own declaration.
std::string PageText(const EngineReply& reply) {
  std::string charset;
  if (const size_t at = reply.contentType.find("charset="); at != std::string::npos) {
    charset = reply.contentType.substr(at + 8);
    charset = charset.substr(0, charset.find_first_of("; \""));
  } else {
    charset = DeclaredCharset(reply.body);
  }
  return IsCp1251(charset) ? Cp1251ToUtf8(reply.body) : reply.body;
}

TopicState ReadPhpbb(const EngineReply& reply) {
  const auto page = ReadPhpbbPage(PageText(reply));
  if (!page) return Failed("page nested too deeply to read");
  if (!page->titleUtf8 || !page->postsText) {
    return Failed("page without a topic title and a post count");
  }
  return Found(*page->titleUtf8, FirstNumber(*page->postsText));
}

// phpBB answers a missing topic with its message box and a hidden one with its login form, as
// 404, 403 or even 200.
bool PhpbbSaysGone(const EngineReply& reply) {
  const auto page = ReadPhpbbPage(PageText(reply));
  return page && page->phpbb && !page->titleUtf8 && (page->message || page->loginForm);
}

// Each engine's one rule: which statuses may carry its word that a topic is gone, what that word
// looks like, and how its topic reads. Anything else is an outage.
struct EngineRules {
  Engine engine;
  std::vector<long> goneStatuses;
  bool (*saysGone)(const EngineReply&);
  TopicState (*readTopic)(const EngineReply&);
};

const EngineRules kRules[] = {
    {Engine::kDiscourse, {403, 404, 410}, DiscourseSaysGone, ReadDiscourse},
    {Engine::kFlarum, {401, 403, 404, 410}, FlarumSaysGone, ReadFlarum},
    {Engine::kNodeBB, {401, 403, 404, 410}, NodebbSaysGone, ReadNodebb},
    {Engine::kPhpBB, {200, 401, 403, 404, 410}, PhpbbSaysGone, ReadPhpbb},
};

const EngineRules& RulesOf(Engine engine) {
  return *std::find_if(std::begin(kRules), std::end(kRules),
                       [engine](const EngineRules& rules) { return rules.engine == engine; });
}

// Each byte that is not a plain path character as %XX, so a slug can never end the path.
std::string EncodePath(std::string_view path) {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (const unsigned char c : path) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '~' || c == '.') {
      encoded += static_cast<char>(c);
    } else {
      encoded += {'%', kHex[c >> 4], kHex[c & 15]};
    }
  }
  return encoded;
}

// A browser resolves "." and ".." segments, "%2e" for a dot too, out of the path.
bool IsDotSegment(std::string_view segment) {
  std::string plain;
  for (size_t at = 0; at < segment.size(); ++at) {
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

// The slug's segments encoded, the dot segments left out.
std::string SlugPath(std::string_view slug) {
  std::string path;
  size_t start = 0;
  while (start <= slug.size()) {
    const size_t end = std::min(slug.find('/', start), slug.size());
    const std::string_view segment = slug.substr(start, end - start);
    if (!IsDotSegment(segment)) path += (path.empty() ? "" : "/") + EncodePath(segment);
    start = end + 1;
  }
  return path;
}

// NodeBB's slug starts with the topic's id; one that does not is not trusted to name the page,
// and a wrong words part only makes NodeBB redirect to the right one.
std::string NodebbSlug(const std::string& slug, uint32_t id) {
  const std::string prefix = std::to_string(id) + "/";
  return SlugPath(slug.rfind(prefix, 0) == 0 ? slug : prefix + "topic");
}

}  // namespace

std::optional<Engine> EngineByName(std::string_view name) {
  if (name == "discourse") return Engine::kDiscourse;
  if (name == "flarum") return Engine::kFlarum;
  if (name == "nodebb") return Engine::kNodeBB;
  if (name == "phpbb") return Engine::kPhpBB;
  return std::nullopt;
}

std::string TopicDataUrl(Engine engine, const std::string& forum, uint32_t id) {
  const std::string number = std::to_string(id);
  switch (engine) {
    case Engine::kDiscourse:
      return forum + "/t/" + number + ".json";
    case Engine::kFlarum:
      return forum + "/api/discussions/" + number;
    case Engine::kNodeBB:
      return forum + "/api/topic/" + number;
    case Engine::kPhpBB:
      return forum + "/viewtopic.php?t=" + number;
  }
  return {};
}

TopicState ReadTopicReply(Engine engine, const EngineReply& reply) {
  if (reply.challenge) return Failed("a bot shield answered");
  const EngineRules& rules = RulesOf(engine);
  const bool mayBeGone = std::find(rules.goneStatuses.begin(), rules.goneStatuses.end(),
                                   reply.status) != rules.goneStatuses.end();
  if (mayBeGone && rules.saysGone(reply)) return Missing();
  if (reply.status != 200) return Failed("engine answered " + std::to_string(reply.status));
  return rules.readTopic(reply);
}

std::string TopicPageUrl(Engine engine, const std::string& forum, uint32_t id,
                         const std::string& slug, int64_t post) {
  const std::string number = std::to_string(id);
  const std::string at = std::to_string(post);
  switch (engine) {
    case Engine::kDiscourse:
      return forum + "/t/" + number + "/" + at;
    case Engine::kFlarum:
      return forum + "/d/" + number + "/" + at;
    case Engine::kNodeBB:
      return forum + "/topic/" + NodebbSlug(slug, id) + "/" + at;
    case Engine::kPhpBB:
      return forum + "/viewtopic.php?t=" + number + "&start=" + std::to_string(post - 1);
  }
  return {};
}
