/*
 * Reads the topics file into a table and lets the simulation change that table. A reload replaces
 * the table as a whole, so simulated changes last only until the file next changes. Nothing here
 * locks: a caller that shares the table or the TopicsFile between threads must do so itself.
 */
#include "checker/demo/topic_table.h"

#include <sys/stat.h>

#include <cstdint>
#include <vector>

#include "checker/protocol/checker_protocol.h"
#include "records/whole_file.h"
#include "text/whole_number.h"

namespace {

// None for an unknown escape, a backslash at the very end, or \x without two hex digits. The text
// 17\x0A becomes three bytes: 1, 7 and a line feed.
std::optional<std::string> Unescape(std::string_view text) {
  std::string bytes;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      bytes += text[i];
      continue;
    }
    if (++i == text.size()) return std::nullopt;
    switch (text[i]) {
      case 'n':
        bytes += '\n';
        break;
      case 'r':
        bytes += '\r';
        break;
      case 't':
        bytes += '\t';
        break;
      case '\\':
        bytes += '\\';
        break;
      case 'x': {
        // i stands on the x, so both digits must lie at i + 1 and i + 2. Skipping 2 afterwards
        // leaves i on the second digit, and the loop steps past it.
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = HexDigit(text[i + 1]);
        const int low = HexDigit(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes += static_cast<char>(high * 16 + low);
        i += 2;
        break;
      }
      default:
        return std::nullopt;
    }
  }
  return bytes;
}

// The lines are views into `text`, which must outlive them. Empty lines are kept so that line
// numbers in errors stay right; a final line feed adds no extra line.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// Topics whose count the simulation may change: those with a bare, non-negative number.
std::vector<uint32_t> CountedTopics(const TopicTable& table) {
  std::vector<uint32_t> ids;
  for (const auto& [id, topic] : table) {
    const auto count = ReadWholeNumber(topic.countBody);
    // Comparing with the rewritten number leaves out bodies spelled differently, such as "017",
    // which a tick would otherwise turn into plain numbers.
    if (!topic.gone && count && *count >= 0 && std::to_string(*count) == topic.countBody) {
      ids.push_back(id);
    }
  }
  return ids;
}

}  // namespace

TopicTable ParseTopics(std::string_view text) {
  TopicTable table;
  int number = 0;
  for (const std::string_view line : SplitLines(text)) {
    ++number;
    if (line.empty() || line.front() == '#') continue;
    const size_t first = line.find('\t');
    const size_t second = first == std::string_view::npos ? first : line.find('\t', first + 1);
    const auto bad = [&](const char* what) {
      return TopicsFileError("line " + std::to_string(number) + ": " + what);
    };
    if (second == std::string_view::npos) throw bad("expected id<TAB>replies<TAB>title");
    const auto id = ParseTopicId(line.substr(0, first));
    if (!id) throw bad("the id is not a 32-bit number");
    const auto count = Unescape(line.substr(first + 1, second - first - 1));
    if (!count) throw bad("broken escape in the replies column");
    // A later line with the same id replaces the earlier one. Only the first two tabs split a
    // line, so the title may contain more.
    table[*id] = Topic{std::string(line.substr(second + 1)), *count};
  }
  return table;
}

TopicsFile::TopicsFile(std::string path) : path_(std::move(path)) {}

void TopicsFile::ReloadIfChanged(TopicTable& table) {
  struct stat status {};
  if (stat(path_.c_str(), &status) != 0) throw TopicsFileError("cannot read " + path_);
  // Any difference counts, not just a newer time, so putting back an older file is noticed too.
  // size_ starts at -1, which no file has, so the first call always reads.
  if (status.st_size == size_ && status.st_mtim.tv_sec == modified_.tv_sec &&
      status.st_mtim.tv_nsec == modified_.tv_nsec) {
    return;
  }
  const std::optional<std::string> text = ReadWholeFile(path_);
  if (!text) throw TopicsFileError("cannot read " + path_);
  // ParseTopics throws before the assignment, so a bad file leaves the table alone, and the stamp
  // below stays old so that the next call tries again. The stamp was taken before reading: a write
  // in between makes the next call read once more.
  table = ParseTopics(*text);
  modified_ = status.st_mtim;
  size_ = status.st_size;
}

std::string SimulateTick(TopicTable& table, std::mt19937& random) {
  // Picked before the gone topics return, so that a returning topic stays for a tick at least.
  const std::vector<uint32_t> ids = CountedTopics(table);
  std::string happened;
  for (auto& [id, topic] : table) {
    if (!topic.gone) continue;
    topic.gone = false;
    happened += "topic " + std::to_string(id) + " is back; ";
  }
  // Also keeps ids.size() - 1 below from wrapping around.
  if (ids.empty()) return happened;
  const uint32_t id = ids[std::uniform_int_distribution<size_t>(0, ids.size() - 1)(random)];
  Topic& topic = table[id];
  // Always has a value, as CountedTopics admits only readable counts and the loop above changes
  // nothing but `gone`.
  const int32_t count = *ReadWholeNumber(topic.countBody);
  const std::string name = "topic " + std::to_string(id);
  // Out of 40 ticks: 2 (1 in 20) a topic disappears, 5 (1 in 8) one loses a reply.
  const int roll = std::uniform_int_distribution<int>(0, 39)(random);
  if (roll < 2) {
    topic.gone = true;
    return happened + name + " disappears";
  }
  // Rolls 2 to 6. A count of 0 cannot lose a reply and falls through to gaining some.
  if (roll < 7 && count > 0) {
    topic.countBody = std::to_string(count - 1);
    return happened + name + ": " + std::to_string(count) + " -> " + topic.countBody;
  }
  const int gained = std::uniform_int_distribution<int>(1, 2)(random);
  // Written as a subtraction because count + gained could overflow; a count that close to the
  // limit stays as it is.
  if (count > INT32_MAX - gained) return happened;
  topic.countBody = std::to_string(count + gained);
  return happened + name + ": " + std::to_string(count) + " -> " + topic.countBody;
}
