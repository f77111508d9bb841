#pragma once
// The numbers the bridge gives the topics it serves at its root paths, each (forum, topic) pair
// once and for good, kept in a text file of their own beside bridge.conf: "NUMBER FORUM TOPIC-ID"
// a line, "#" starting a comment. The bridge only ever adds lines. A topic's number is its own
// id where no other topic holds that number, otherwise one derived from the forum and the id, so
// that a topic added again after the file was lost mostly gets the number it had.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "checker/bridge/file_state.h"

struct NumberedTopicLine {
  int line = 0;
  uint32_t number = 0;
  std::string forum;  // as bridge.conf names it
  uint32_t id = 0;
};

struct TopicNumbersText {
  std::vector<NumberedTopicLine> topics;
  // The numbers of lines that do not read or repeat a number: never given while they are there.
  std::set<uint32_t> reserved;
  std::vector<std::string> problems;  // "line N: why", the line's odd bytes escaped
};

TopicNumbersText ReadTopicNumbers(std::string_view text);

// What a forum is known by among the numbers: its decoded path on the bridge, so that the
// forum's scheme, its usual port or the case of its host do not make it another forum.
std::string ForumKey(std::string_view forum);

// The number a new topic gets: its id when that fits 1..INT32_MAX and is not taken, otherwise
// FNV-1a 64 of "forum-key\nid" folded into 1..INT32_MAX, the next free one after it when taken.
uint32_t NewTopicNumber(std::string_view forumKey, uint32_t id,
                        const std::function<bool(uint32_t)>& taken);

// No number can be given now: the file cannot be read, or another bridge holds it.
class TopicNumbersError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TopicNumbersOptions {
  std::string file;
  std::function<void(const std::string&)> tell;  // problems with the file; must be set
  std::chrono::milliseconds lockWait{5000};
  // Between tries at saving numbers that could not be saved.
  std::chrono::milliseconds retryEvery{10000};
};

class TopicNumbers final {
 public:
  struct Topic {
    std::string forum;
    uint32_t id = 0;
  };

  // Reads the file, telling what does not read.
  explicit TopicNumbers(TopicNumbersOptions options);

  // The topic's number, given and saved now when it has none. A number that could not be saved
  // is told, kept and saved at a later try. Throws TopicNumbersError.
  uint32_t NumberOf(const std::string& forum, uint32_t id);
  // The topic a number names, from the file as it is now and every number this bridge has read
  // or given since it started.
  std::optional<Topic> Find(uint32_t number);

 private:
  using Clock = std::chrono::steady_clock;

  // Reads the file again and takes in its numbers; false when it cannot be read.
  bool Reread();
  void TakeIn(const TopicNumbersText& read);
  // Whether a number is held by a line of the file, by a line that does not read, or (when
  // `pendingToo`) by a number given and not yet saved.
  bool Taken(uint32_t number, bool pendingToo) const;
  // The pair's number among those read.
  std::optional<uint32_t> Known(const std::string& pairKey) const;
  // The pair's number among those read or given.
  std::optional<uint32_t> Given(const std::string& pairKey) const;
  // Writes the numbers not yet saved after the file's text; the lock is held.
  void SavePending();
  void Tell(const std::string& line);

  TopicNumbersOptions options_;
  std::mutex lock_;
  std::map<uint32_t, Topic> topics_;          // by number
  std::map<std::string, uint32_t> numberOf_;  // by forum key and id
  std::set<uint32_t> reserved_;
  std::vector<NumberedTopicLine> pending_;  // given, not yet saved
  Clock::time_point nextRetry_{};
  std::string text_;       // the file's text as last read
  bool readable_ = false;  // the last reading worked
  std::string toldText_;   // the text whose problems were told
  std::string toldProblem_;
  FileState file_;
};
