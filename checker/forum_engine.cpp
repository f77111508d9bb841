#include "checker/forum_engine.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>
#include <nlohmann/json.hpp>

#include "checker/html_reading.h"
#include "text/whole_number.h"

namespace {

using nlohmann::json;

TopicState Failed(std::string problem) {
  TopicState state;
  state.problem = std::move(problem);
  return state;
}

// Engines send counts as numbers or, like NodeBB, as numeric strings.
std::optional<int64_t> CountValue(const json& value) {
  if (value.is_number_integer()) return value.get<int64_t>();
  if (!value.is_string()) return std::nullopt;
  return ReadDecimal<int64_t>(value.get_ref<const std::string&>());
}

// The first run of digits: "5 posts", "5 сообщений", "Сообщений: 5".
std::optional<int64_t> FirstNumber(const std::string& text) {
  const auto digit =
      std::find_if(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
  if (digit == text.end()) return std::nullopt;
  int64_t number = 0;
  const auto start = text.data() + (digit - text.begin());
  const auto [end, error] = std::from_chars(start, text.data() + text.size(), number);
  if (error != std::errc()) return std::nullopt;
  return number;
}

// The engine counts the opening post; the checker answers replies only.
TopicState Found(std::string title, std::optional<int64_t> posts, std::string slug = {}) {
  if (title.empty()) return Failed("topic without a title");
  if (!posts || *posts < 1 || *posts - 1 > std::numeric_limits<int32_t>::max()) {
    return Failed("topic without a believable post count");
  }
  TopicState state;
  state.kind = TopicKind::kFound;
  state.facts = {std::move(title), static_cast<int32_t>(*posts - 1), std::move(slug)};
  return state;
}

const json* Member(const json& object, const char* name) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(name);
  return found == object.end() ? nullptr : &*found;
}

std::string StringMember(const json& object, const char* name) {
  const json* value = Member(object, name);
  return value && value->is_string() ? value->get<std::string>() : std::string();
}

std::optional<int64_t> CountMember(const json& object, const char* name) {
  const json* value = Member(object, name);
  return value ? CountValue(*value) : std::nullopt;
}

TopicState ReadJsonTopic(Engine engine, const json& answer) {
  switch (engine) {
    case Engine::kDiscourse:
      return Found(StringMember(answer, "title"), CountMember(answer, "posts_count"));
    case Engine::kFlarum: {
      const json* data = Member(answer, "data");
      const json* attributes = data ? Member(*data, "attributes") : nullptr;
      if (!attributes) return Failed("answer without data.attributes");
      return Found(StringMember(*attributes, "title"), CountMember(*attributes, "commentCount"));
    }
    case Engine::kNodeBB: {
      // Older versions send `title` HTML-escaped and the plain one as `titleRaw`.
      const json* raw = Member(answer, "titleRaw");
      std::string title = raw && raw->is_string() ? raw->get<std::string>()
                                                  : HtmlText(StringMember(answer, "title"));
      return Found(std::move(title), CountMember(answer, "postcount"),
                   StringMember(answer, "slug"));
    }
    case Engine::kPhpBB:
      break;
  }
  return Failed("not a JSON engine");
}

TopicState ReadPhpbbPage(const std::string& body) {
  const auto page = ReadPhpbbTopic(body);
  if (!page) return Failed("page without a topic title and a post count");
  return Found(page->titleUtf8, FirstNumber(page->postsText));
}

// Each byte that is not a plain path character as %XX, dots too, so a slug can never climb out
// of the topic's path.
std::string EncodePath(std::string_view path) {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (const unsigned char c : path) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '~' || c == '/') {
      encoded += static_cast<char>(c);
    } else {
      encoded += {'%', kHex[c >> 4], kHex[c & 15]};
    }
  }
  return encoded;
}

// NodeBB's slug starts with the topic's id; one that does not is not trusted to name the page,
// and a wrong words part only makes NodeBB redirect to the right one.
std::string NodebbSlug(const std::string& slug, uint32_t id) {
  const std::string prefix = std::to_string(id) + "/";
  return slug.rfind(prefix, 0) == 0 ? slug : prefix + "topic";
}

}  // namespace

std::optional<Engine> EngineByName(std::string_view name) {
  if (name == "discourse") return Engine::kDiscourse;
  if (name == "flarum") return Engine::kFlarum;
  if (name == "nodebb") return Engine::kNodeBB;
  if (name == "phpbb") return Engine::kPhpBB;
  return std::nullopt;
}

std::optional<std::string> ReadForumAddress(std::string_view address) {
  const auto scheme = address.find("://");
  if (scheme == std::string_view::npos) return std::nullopt;
  std::string name(address.substr(0, scheme));
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const std::string_view rest = address.substr(scheme + 3);
  if ((name != "http" && name != "https") || rest.empty() || rest.front() == '/') {
    return std::nullopt;
  }
  const bool plain = std::all_of(rest.begin(), rest.end(), [](unsigned char c) {
    return c > ' ' && c < 0x7F && c != '?' && c != '#';
  });
  if (!plain) return std::nullopt;
  while (address.back() == '/') address.remove_suffix(1);
  return std::string(address);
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

TopicState ReadTopicReply(Engine engine, long status, const std::string& body) {
  if (status == 404 || status == 403 || status == 401) {
    TopicState state;
    state.kind = TopicKind::kMissing;
    return state;
  }
  if (status != 200) return Failed("engine answered " + std::to_string(status));
  if (engine == Engine::kPhpBB) return ReadPhpbbPage(body);
  const json answer = json::parse(body, nullptr, false);
  if (answer.is_discarded()) return Failed("engine answer is not JSON");
  return ReadJsonTopic(engine, answer);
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
      return forum + "/topic/" + EncodePath(NodebbSlug(slug, id)) + "/" + at;
    case Engine::kPhpBB:
      return forum + "/viewtopic.php?t=" + number + "&start=" + std::to_string(post - 1);
  }
  return {};
}
