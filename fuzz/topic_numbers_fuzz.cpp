// The bridge's topic-numbers file as a hand edit, a script or a damaged disk may leave it:
// reading it must be safe for any bytes, no number may name two topics, what it tells must be
// one line of text a terminal shows as it is, and a new topic must get a number nothing holds.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "checker/bridge/topic_numbers.h"

namespace {

void Check(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const TopicNumbersText read = ReadTopicNumbers(text);
  std::set<uint32_t> held;
  for (const NumberedTopicLine& topic : read.topics) {
    Check(topic.number >= 1 && topic.number <= INT32_MAX);
    Check(held.insert(topic.number).second);
  }
  // A line repeating a number holds it too, beside the first line's topic.
  held.insert(read.reserved.begin(), read.reserved.end());
  for (const std::string& problem : read.problems) {
    Check(problem.rfind("line ", 0) == 0 && problem.size() < 1024);
    for (const unsigned char c : problem) Check(c >= ' ' && c < 0x7F);
  }
  // The last line's topic again, as if its own id were taken and numbers crowded around it.
  const uint32_t id = read.topics.empty() ? 1 : read.topics.back().id;
  const std::string forum = read.topics.empty() ? "http://a.example" : read.topics.back().forum;
  const uint32_t given =
      NewTopicNumber(ForumKey(forum), id, [&](uint32_t number) { return held.count(number) > 0; });
  Check(given >= 1 && given <= INT32_MAX && held.count(given) == 0);
  return 0;
}
