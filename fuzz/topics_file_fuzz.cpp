// The checker's topics file is written by hand: any bytes either parse into a table that the
// simulation can run on, or are refused with a TopicsFileError.
#include <cstddef>
#include <cstdint>
#include <random>
#include <string_view>

#include "checker/demo/topic_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TopicTable table;
  try {
    table = ParseTopics(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const TopicsFileError&) {
    return 0;
  }
  std::mt19937 random(1);
  for (int tick = 0; tick < 3; ++tick) SimulateTick(table, random);
  return 0;
}
