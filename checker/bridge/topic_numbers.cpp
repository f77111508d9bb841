/*
 * Gives each pair of forum and topic a number that stays with it, and keeps the numbers in a text
 * file that several bridges may share. NumberOf takes the mutex, then the file's lock, rereads the
 * file, and only then picks a number, parks it in pending_ and has SavePending write the whole
 * text back with the new lines at its end. Find rereads when the file's state has changed and
 * retries a failed save once its time has come. The maps only gain or replace entries, so a number
 * stays known here after its line is deleted. The private methods expect lock_ to be held.
 */
#include "checker/bridge/topic_numbers.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>

#include "checker/bridge/bridge_config.h"
#include "checker/bridge/file_lock.h"
#include "checker/bridge/forum_address.h"
#include "records/atomic_file.h"

namespace {

constexpr char kHeader[] =
    "# temoscope-checker's topic numbers: NUMBER FORUM TOPIC-ID, one topic a line. A number is\n"
    "# given once and kept; the bridge only adds lines. Keep this file with bridge.conf.\n";
// Lines that do not read are told up to this many a reading.
constexpr size_t kMostTold = 30;
// Counts bytes of the line, not of the result: 80 odd bytes come out as 320 characters and the
// dots.
constexpr size_t kShownBytes = 80;
// Far above any list of topics a person watches; a bigger file is not read at all.
constexpr off_t kMostBytes = 64 << 20;

// A line as it can be shown in one line of a log: odd bytes as \xNN, cut short.
std::string Escaped(std::string_view line) {
  std::string shown;
  for (const unsigned char c : line.substr(0, kShownBytes)) {
    // The backslash is escaped too, so a \x09 in the log can only stand for a tab byte, not for
    // those four characters in the file.
    if (c < ' ' || c >= 0x7F || c == '\\') {
      constexpr char kHex[] = "0123456789abcdef";
      shown += {'\\', 'x', kHex[c >> 4], kHex[c & 15]};
    } else {
      shown += static_cast<char>(c);
    }
  }
  return line.size() > kShownBytes ? shown + "..." : shown;
}

// Plain decimal digits only: a number in this file is never signed, spaced or hexadecimal.
std::optional<uint32_t> Digits(std::string_view text, uint64_t most) {
  // Ten digits are enough for 4294967295 and keep the sum below far from overflowing 64 bits.
  // Leading zeros pass within that length: 007 reads as 7.
  if (text.empty() || text.size() > 10 ||
      text.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  uint64_t value = 0;
  for (const char c : text) value = value * 10 + static_cast<uint64_t>(c - '0');
  // Compared before narrowing: 4294967296 has ten digits too and would turn into 0 as a uint32_t.
  if (value > most) return std::nullopt;
  return static_cast<uint32_t>(value);
}

// The words are views into `line` and live no longer than its text. A # starts a comment only
// where a word would begin, so one inside an address stays part of it. The \r counts as a space,
// which lets files with Windows line ends read.
std::vector<std::string_view> WordsOf(std::string_view line) {
  std::vector<std::string_view> words;
  size_t at = 0;
  while ((at = line.find_first_not_of(" \t\r", at)) != std::string_view::npos && line[at] != '#') {
    const size_t end = std::min(line.find_first_of(" \t\r", at), line.size());
    words.push_back(line.substr(at, end - at));
    at = end;
  }
  return words;
}

// Why a line's words name no topic; empty when they do.
std::string ReadWords(const std::vector<std::string_view>& words, NumberedTopicLine& topic) {
  // `words` must not be empty; ReadTopicNumbers skips such lines before calling.
  const auto number = Digits(words[0], INT32_MAX);
  if (!number || *number == 0) return "not a number from 1 to 2147483647";
  // Set before the other words are checked, so that a line broken further on still tells its
  // caller which number to reserve.
  topic.number = *number;
  if (words.size() != 3) return "not NUMBER FORUM TOPIC-ID";
  const auto forum = ReadForumAddress(words[1]);
  if (!forum || NamesAUser(words[1])) return "not an http or https forum address";
  topic.forum = *forum;
  const auto id = Digits(words[2], UINT32_MAX);
  if (!id) return "not a topic id";
  topic.id = *id;
  return {};
}

// The rest of the file; none, errno saying why, when it cannot be read. Closes `fd`.
std::optional<std::string> ReadAll(int fd) {
  std::string text;
  char buffer[65536];
  ssize_t got = 0;
  while ((got = read(fd, buffer, sizeof buffer)) != 0) {
    if (got > 0) {
      text.append(buffer, static_cast<size_t>(got));
    } else if (errno != EINTR) {
      // close() may change errno, and Reread makes its message from it after this returns.
      const int reason = errno;
      close(fd);
      errno = reason;
      return std::nullopt;
    }
  }
  close(fd);
  return text;
}

std::string PairKey(std::string_view forum, uint32_t id) {
  return ForumKey(forum) + "\n" + std::to_string(id);
}

std::string LineText(const NumberedTopicLine& topic) {
  return std::to_string(topic.number) + " " + topic.forum + " " + std::to_string(topic.id) + "\n";
}

}  // namespace

TopicNumbersText ReadTopicNumbers(std::string_view text) {
  TopicNumbersText read;
  std::map<uint32_t, int> lineOf;
  int number = 0;
  while (!text.empty()) {
    // A last line without a newline ends at the text's size. The same bound on remove_prefix keeps
    // it from stepping past the end, which would be undefined.
    const size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    // Blank and comment lines count too, so the numbers told match those an editor shows.
    ++number;
    const auto words = WordsOf(line);
    if (words.empty()) continue;
    NumberedTopicLine topic;
    topic.line = number;
    std::string problem = ReadWords(words, topic);
    if (topic.number != 0) {
      const auto [first, added] = lineOf.emplace(topic.number, number);
      if (!added && problem.empty()) {
        problem = "number " + std::to_string(topic.number) + " is line " +
                  std::to_string(first->second) + "'s already";
      }
    }
    if (problem.empty()) {
      read.topics.push_back(std::move(topic));
    } else {
      if (topic.number != 0) read.reserved.insert(topic.number);
      read.problems.push_back("line " + std::to_string(number) + ": " + problem + ": " +
                              Escaped(line));
    }
  }
  return read;
}

std::string ForumKey(std::string_view forum) {
  return DecodedPath(ForumPath(forum));
}

uint32_t NewTopicNumber(std::string_view forumKey, uint32_t id,
                        const std::function<bool(uint32_t)>& taken) {
  if (id >= 1 && id <= INT32_MAX && !taken(id)) return id;
  uint64_t hash = 14695981039346656037ull;
  const std::string named = std::string(forumKey) + "\n" + std::to_string(id);
  for (const unsigned char c : named) {
    // The byte goes in before the multiplication, as FNV-1a has it, and the product wraps at 64
    // bits. A change to the constants or to `named` would give a topic another number after the
    // file was lost.
    hash ^= c;
    hash *= 1099511628211ull;
  }
  // The remainder is 0 to 2147483646, so adding 1 gives 1 to 2147483647 and never 0. The search
  // below wraps from the top to 1 and ends only if some number is free.
  auto number = static_cast<uint32_t>(hash % INT32_MAX + 1);
  while (taken(number)) number = number == INT32_MAX ? 1 : number + 1;
  return number;
}

TopicNumbers::TopicNumbers(TopicNumbersOptions options) : options_(std::move(options)) {
  RemoveLeftovers(options_.file);
  std::lock_guard guard(lock_);
  Reread();
}

void TopicNumbers::Tell(const std::string& line) {
  options_.tell(options_.file + ", " + line);
}

bool TopicNumbers::Reread() {
  // Taken before the text is read: a change that lands in between leaves an older state here, and
  // Find then reads again instead of missing it.
  file_ = FileStateOf(options_.file);
  std::string problem;
  std::optional<std::string> text;
  const FileKind kind = KindOf(options_.file);
  if (kind == FileKind::kMissing) {
    // A missing file is an empty one, not a failure, so the first number can be given and the file
    // made.
    text = "";
  } else if (kind != FileKind::kRegular) {
    problem = "not a regular file";
  } else if (file_.size > kMostBytes) {
    problem = "bigger than " + std::to_string(kMostBytes >> 20) + " MiB";
  } else if (const int fd = OpenRegularFile(options_.file); fd < 0 || !(text = ReadAll(fd))) {
    problem = std::strerror(errno);
  }
  readable_ = text.has_value();
  if (!readable_) {
    // Told once for as long as the same problem lasts. A reading that works clears it, so its
    // return is told again. The text and the maps stay as they were.
    if (problem != toldProblem_) {
      Tell("cannot read it: " + problem +
           "; topics keep the numbers they have, and no new one is given until it can be read");
    }
    toldProblem_ = problem;
    return false;
  }
  toldProblem_.clear();
  text_ = std::move(*text);
  TakeIn(ReadTopicNumbers(text_));
  return true;
}

void TopicNumbers::TakeIn(const TopicNumbersText& read) {
  // NumberOf rereads on every call, so problems are told only when the text differs from the one
  // they were last told for.
  if (text_ != toldText_) {
    toldText_ = text_;
    for (size_t i = 0; i < read.problems.size() && i < kMostTold; ++i) {
      Tell(read.problems[i] + " (skipped)");
    }
    if (read.problems.size() > kMostTold) {
      Tell("and " + std::to_string(read.problems.size() - kMostTold) + " more lines (skipped)");
    }
  }
  // Replaced, not merged: correcting or deleting a bad line frees its number at the next reading.
  reserved_ = read.reserved;
  for (const NumberedTopicLine& line : read.topics) {
    topics_[line.number] = {line.forum, line.id};
    // A topic keeps the number it was known by, however many lines name it.
    const std::string key = PairKey(line.forum, line.id);
    const auto known = numberOf_.find(key);
    // With lines "5 F 9" and "8 F 9" the pair keeps 5, while Find opens the topic by 5 and by 8.
    // The number moves only when an edited file has given 5 to another pair.
    if (known == numberOf_.end() ||
        PairKey(topics_[known->second].forum, topics_[known->second].id) != key) {
      numberOf_[key] = line.number;
    }
  }
}

// SavePending asks without the pending numbers, since each would otherwise be found taken by
// itself.
bool TopicNumbers::Taken(uint32_t number, bool pendingToo) const {
  return topics_.count(number) > 0 || reserved_.count(number) > 0 ||
         (pendingToo &&
          std::any_of(pending_.begin(), pending_.end(),
                      [number](const NumberedTopicLine& topic) { return topic.number == number; }));
}

std::optional<uint32_t> TopicNumbers::Known(const std::string& pairKey) const {
  const auto found = numberOf_.find(pairKey);
  if (found == numberOf_.end()) return std::nullopt;
  const Topic& topic = topics_.at(found->second);
  // The entry may be stale: an edited line can have given this number to another pair, and TakeIn
  // does not erase the old pair's key.
  if (PairKey(topic.forum, topic.id) != pairKey) return std::nullopt;
  return found->second;
}

std::optional<uint32_t> TopicNumbers::Given(const std::string& pairKey) const {
  if (const auto known = Known(pairKey)) return known;
  for (const NumberedTopicLine& topic : pending_) {
    if (PairKey(topic.forum, topic.id) == pairKey) return topic.number;
  }
  return std::nullopt;
}

void TopicNumbers::SavePending() {
  std::string text = text_.empty() ? kHeader : text_;
  // Without this the first added line would run on from a last line that has no newline.
  if (text.back() != '\n') text += '\n';
  std::vector<NumberedTopicLine> added;
  for (const NumberedTopicLine& topic : pending_) {
    // Another bridge may have numbered the topic, or given the number, while this one could not
    // save: the file's word stands.
    const auto known = Known(PairKey(topic.forum, topic.id));
    if (known || Taken(topic.number, false)) {
      // Equal when the file already has this very line's number for the topic; then nothing is
      // lost and nothing is told.
      if (known != topic.number) {
        Tell("number " + std::to_string(topic.number) + " for topic " + std::to_string(topic.id) +
             " of " + topic.forum + " could not be saved and is another's now");
      }
      continue;
    }
    text += LineText(topic);
    added.push_back(topic);
  }
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(options_.file).parent_path(), ignored);
  std::string error;
  if (!added.empty() && !WriteFileAtomically(options_.file, text, &error)) {
    // Only the lines still wanted stay pending, so dropped ones are not told twice. The retry time
    // holds back Find alone; NumberOf tries again at each call that could read the file.
    pending_ = std::move(added);
    nextRetry_ = Clock::now() + options_.retryEvery;
    Tell("cannot save it: " + error + "; tried again later");
    return;
  }
  pending_.clear();
  for (const NumberedTopicLine& topic : added) {
    topics_[topic.number] = {topic.forum, topic.id};
    numberOf_[PairKey(topic.forum, topic.id)] = topic.number;
  }
  text_ = std::move(text);
  // The bridge's own write must not look like a new text, or old problems would be told again; the
  // state below likewise spares Find a reading.
  toldText_ = text_;
  file_ = FileStateOf(options_.file);
}

uint32_t TopicNumbers::NumberOf(const std::string& forum, uint32_t id) {
  std::lock_guard guard(lock_);
  const std::string key = PairKey(forum, id);
  const FileLock held(options_.file + ".lock", options_.lockWait);
  // Another bridge may have added numbers since the last reading.
  const bool read = held.Held() && Reread();
  if (!read) {
    // A number already known is still answered without the file. A new one is not, as another
    // bridge may have given it meanwhile.
    if (const auto given = Given(key)) return *given;
    throw TopicNumbersError(held.Held() ? "cannot read " + options_.file : held.Problem());
  }
  auto given = Given(key);
  if (!given) {
    given = NewTopicNumber(ForumKey(forum), id, [this](uint32_t n) { return Taken(n, true); });
    pending_.push_back({0, *given, forum, id});
  }
  if (!pending_.empty()) SavePending();
  return *given;
}

std::optional<TopicNumbers::Topic> TopicNumbers::Find(uint32_t number) {
  std::lock_guard guard(lock_);
  if (!(FileStateOf(options_.file) == file_)) Reread();
  if (!pending_.empty() && Clock::now() >= nextRetry_) {
    const FileLock held(options_.file + ".lock", options_.lockWait);
    // The file is read again under its lock because SavePending writes all of text_ back; from an
    // older text it would drop lines another bridge has added.
    if (held.Held() && Reread()) SavePending();
  }
  if (const auto found = topics_.find(number); found != topics_.end()) return found->second;
  for (const NumberedTopicLine& topic : pending_) {
    if (topic.number == number) return Topic{topic.forum, topic.id};
  }
  return std::nullopt;
}
