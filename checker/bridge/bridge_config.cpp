/*
 * Turns the text of bridge.conf into the forums to serve and the problems to tell, and edits that
 * text while keeping the user's other lines. Reading goes from text to lines, from lines to words
 * that keep their offsets, and from words to one forum or one problem. WithEngine takes the same
 * steps, so it agrees with the reader about what a line says, and uses the offsets to change only
 * the engine's word. Nothing here opens a file: callers bring the text and write it back.
 */
#include "checker/bridge/bridge_config.h"

#include <cstdlib>
#include <map>

#include "checker/bridge/forum_address.h"
#include "checker/engines/engine_list.h"
#include "text/ascii_lowered.h"

namespace {

constexpr std::string_view kTopicUrl = "topic-url=";
constexpr std::string_view kMostShown = "1,000";
static_assert(kMostBridgeForums == 1000);
// Of a word shown in a problem: enough to find it in the file.
constexpr size_t kShownBytes = 80;

// The length of the UTF-8 character at the start of `bytes`; 0 when none starts there.
size_t Utf8Length(std::string_view bytes) {
  const auto byte = [&bytes](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  // The second byte's range excludes overlong forms, surrogates and code points past U+10FFFF.
  size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    // ED A0 80 would be the surrogate U+D800, so ED stops at 9F; in the same way F4 90 would start
    // past U+10FFFF.
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (bytes.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

// A word of the file as a terminal or a log may show it: control bytes and bytes that are not
// UTF-8 as \xNN, and a long word cut.
std::string Shown(std::string_view word) {
  std::string shown;
  while (!word.empty()) {
    const size_t length = Utf8Length(word);
    const unsigned char byte = static_cast<unsigned char>(word[0]);
    std::string piece(word.substr(0, length));
    if (length == 0 || byte < 0x20 || byte == 0x7F) {
      static constexpr char kDigits[] = "0123456789abcdef";
      piece = {'\\', 'x', kDigits[byte >> 4], kDigits[byte & 0xF]};
    }
    if (shown.size() + piece.size() > kShownBytes) return shown + "\u2026";
    shown += piece;
    // A byte that starts no character has length 0 and must still be passed, or the loop would not
    // end.
    word.remove_prefix(std::max<size_t>(length, 1));
  }
  return shown;
}

// The start is an offset into the line, for splicing; the text is a view, good only while the text
// it was cut from lives.
struct Token {
  size_t start;
  std::string_view text;
};

// The words of a line before its comment.
std::vector<Token> TokensOf(std::string_view line) {
  std::vector<Token> tokens;
  size_t at = 0;
  while (true) {
    at = line.find_first_not_of(" \t\r", at);
    // Only a # that begins a word starts a comment; one inside an address stays in it.
    if (at == std::string_view::npos || line[at] == '#') return tokens;
    const size_t end = std::min(line.find_first_of(" \t\r", at), line.size());
    tokens.push_back({at, line.substr(at, end - at)});
    at = end;
  }
}

// Each line with its number, from 1.
template <typename Visit>
void ForEachLine(std::string_view text, Visit visit) {
  int number = 0;
  while (!text.empty()) {
    const size_t end = std::min(text.find('\n'), text.size());
    visit(++number, text.substr(0, end));
    // A final newline ends the last line and adds no empty one, so a text with it and one without
    // it give the same visits.
    text.remove_prefix(std::min(end + 1, text.size()));
  }
}

// The forum of one line; a problem when it does not read.
std::string ReadLine(const std::vector<Token>& tokens, ForumLine& forum) {
  // Tested before anything that quotes the word, so such an address gets the fixed answer and is
  // not shown back.
  if (NamesAUser(tokens[0].text)) return std::string(kAskedAnonymously);
  const auto address = ReadForumAddress(tokens[0].text);
  if (!address) return "not an http or https forum address: " + Shown(tokens[0].text);
  forum.site.forum = *address;
  forum.path = ForumPath(*address);
  for (size_t i = 1; i < tokens.size(); ++i) {
    const std::string_view word = tokens[i].text;
    // Taken at any place after the address, so it may follow directly with no engine named; a
    // repeated one replaces the earlier.
    if (word.rfind(kTopicUrl, 0) == 0) {
      forum.site.topicUrl = word.substr(kTopicUrl.size());
      if (NamesAUser(forum.site.topicUrl)) return std::string(kAskedAnonymously);
    } else if (i == 1 && word.find('=') == std::string_view::npos) {
      forum.engine = EngineByName(word);
      if (!forum.engine && word != "auto") {
        return "unknown engine \"" + Shown(word) + "\"; the engines: " + EngineNames();
      }
    } else {
      return "not a setting: " + Shown(word);
    }
  }
  // Only a named engine can be held to this; with "auto" or no name the line reads without a
  // template.
  if (forum.engine && forum.engine->needsTopicUrl &&
      forum.site.topicUrl.find("{id}") == std::string::npos) {
    return "the " + std::string(forum.engine->name) + " engine needs topic-url= with {id} in it";
  }
  return {};
}

}  // namespace

BridgeConfig ReadBridgeConfig(std::string_view text) {
  BridgeConfig config;
  std::map<std::string, int> lineOfPath;
  // The forums past the most one bridge serves: told in one problem, in the place of the first.
  size_t overProblem = 0;
  int overFirst = 0, overLast = 0, over = 0;
  ForEachLine(text, [&](int number, std::string_view line) {
    const auto tokens = TokensOf(line);
    if (tokens.empty()) return;
    ForumLine forum;
    forum.line = number;
    std::string problem = ReadLine(tokens, forum);
    // Decoded, since requests are matched that way: /h/%61 and /h/a are one place. The first
    // line's number stays in the map, so later duplicates point to it.
    const auto [same, added] = lineOfPath.emplace(DecodedPath(forum.path), number);
    if (problem.empty() && !added) {
      problem = "the same forum as line " + std::to_string(same->second);
    }
    if (problem.empty() && config.forums.size() == kMostBridgeForums) {
      if (over++ == 0) {
        overFirst = number;
        overProblem = config.problems.size();
        // Holds the place until the count is known; remembered by index because the vector may
        // still grow and move.
        config.problems.emplace_back();
      }
      overLast = number;
    } else if (problem.empty()) {
      config.forums.push_back(std::move(forum));
    } else {
      config.problems.push_back("line " + std::to_string(number) + ": " + problem);
    }
  });
  if (over == 1) {
    config.problems[overProblem] = "line " + std::to_string(overFirst) +
                                   ": a forum beyond the first " + std::string(kMostShown);
  } else if (over > 1) {
    config.problems[overProblem] = "lines " + std::to_string(overFirst) + " to " +
                                   std::to_string(overLast) + ": " + std::to_string(over) +
                                   " forums beyond the first " + std::string(kMostShown);
  }
  return config;
}

// An https address with host Forum:443 and path /Sub becomes /forum/Sub: the host is lowered, the
// scheme's usual port dropped and the rest left as written. The address must contain "://", which
// is not checked here.
std::string ForumPath(std::string_view forum) {
  const size_t scheme = forum.find("://");
  const bool https = AsciiLowered(forum.substr(0, scheme)) == "https";
  std::string_view rest = forum.substr(scheme + 3);
  const size_t slash = std::min(rest.find('/'), rest.size());
  std::string host = AsciiLowered(rest.substr(0, slash));
  const std::string usual = https ? ":443" : ":80";
  if (host.size() > usual.size() && host.ends_with(usual)) host.resize(host.size() - usual.size());
  // Only after the port is gone: [::80] without its brackets would end in ":80" and lose part of
  // the host.
  std::erase(host, '[');
  std::erase(host, ']');
  return "/" + host + std::string(rest.substr(slash));
}

std::string DecodedPath(std::string_view path) {
  const auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(c | 0x20);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
  };
  std::string decoded;
  for (size_t i = 0; i < path.size(); ++i) {
    // One pass, so %2541 becomes %41 and not A; a % without two hex digits after it is kept as it
    // is.
    if (path[i] == '%' && i + 2 < path.size() && digit(path[i + 1]) >= 0 &&
        digit(path[i + 2]) >= 0) {
      decoded += static_cast<char>(digit(path[i + 1]) * 16 + digit(path[i + 2]));
      i += 2;
    } else {
      decoded += path[i];
    }
  }
  return decoded;
}

std::string DefaultBridgeConfig() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  // An empty XDG_CONFIG_HOME counts as unset.
  const std::string folder =
      config && *config ? config : std::string(home ? home : "") + "/.config";
  return folder + "/temoscope/bridge.conf";
}

std::string WithForum(std::string_view text, const ForumSite& site, const ForumEngine* engine) {
  std::string added(text);
  if (!added.empty() && added.back() != '\n') added += '\n';
  added += site.forum;
  if (engine) added += " " + std::string(engine->name);
  if (!site.topicUrl.empty()) added += " " + std::string(kTopicUrl) + site.topicUrl;
  return added + "\n";
}

std::string WithEngine(std::string_view text, const std::string& path, const ForumEngine& engine) {
  std::string changed;
  ForEachLine(text, [&](int, std::string_view line) {
    const auto tokens = TokensOf(line);
    ForumLine forum;
    // The path is compared as ForumPath gives it, not decoded. Lines that do not read are copied
    // as they are.
    if (!tokens.empty() && ReadLine(tokens, forum).empty() && !forum.engine && forum.path == path) {
      // After the address, in place of "auto" when it is there.
      const size_t from = tokens[0].start + tokens[0].text.size();
      const bool automatic = tokens.size() > 1 && tokens[1].text == "auto";
      // Without "auto" nothing is replaced: the name goes in right after the address, before any
      // setting.
      const size_t to = automatic ? tokens[1].start + tokens[1].text.size() : from;
      changed += std::string(line.substr(0, from)) + " " + std::string(engine.name) +
                 std::string(line.substr(to));
    } else {
      changed += line;
    }
    changed += '\n';
  });
  // Every line got a newline above; the last one is taken back when the text had none.
  if (!text.empty() && text.back() != '\n') changed.pop_back();
  return changed;
}
