#pragma once
// The checker's knowledge of the forum: a table of topics read from a plain text file, one topic
// a line, `id<TAB>replies<TAB>title`. The title is UTF-8. The replies column is the count answer
// exactly as served, so it may be anything a real checker might send ("17", "-1", "17a"); the
// escapes \n \r \t \\ and \xHH put bytes a line cannot hold into it. Lines starting with # and
// empty lines are skipped.
#include <cstdint>
#include <ctime>
#include <map>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>

struct Topic {
  std::string title;      // UTF-8
  std::string countBody;  // the count answer, byte for byte
  bool gone = false;      // taken off the forum for a while by the simulation
};

// Keyed by the id as the forum knows it; the checker request names it in signed decimal.
using TopicTable = std::map<uint32_t, Topic>;

class TopicsFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws TopicsFileError naming the first bad line.
TopicTable ParseTopics(std::string_view text);

// The topics file, read again whenever its modification time or size has changed.
class TopicsFile final {
 public:
  explicit TopicsFile(std::string path);
  // Reads the file into `table` when it changed since the last read. A file that cannot be read
  // or parsed leaves `table` as it is and throws TopicsFileError; the next call tries again.
  void ReloadIfChanged(TopicTable& table);

 private:
  std::string path_;
  timespec modified_{};
  long long size_ = -1;
};

// One step of a lively forum: a topic that was taken away comes back, and one topic with a
// numeric count gains one or two replies, or now and then loses one or disappears. Returns what
// happened, for the log; empty when no topic has a numeric count.
std::string SimulateTick(TopicTable& table, std::mt19937& random);
