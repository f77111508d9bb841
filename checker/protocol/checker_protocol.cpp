/*
 * Turns request text into topic ids and forum titles into answer bytes.
 */
#include "checker/protocol/checker_protocol.h"

#include <algorithm>
#include <cstdint>

#include "text/cp1251.h"
#include "text/whole_number.h"

namespace {

constexpr size_t kTitleBytes = 254;

}  // namespace

std::string UnaskedAnswer(const ServedChecker& checker) {
  return "ask for " + checker.nameKey + " or " + checker.repliesKey;
}

std::optional<uint32_t> ParseTopicId(std::string_view text) {
  const std::optional<long long> value = ReadDecimal<long long>(text);
  // Negative ids wrap modulo 2^32: -1 becomes 4294967295. A number outside both 32-bit ranges
  // gives none.
  if (!value || *value < INT32_MIN || *value > UINT32_MAX) return std::nullopt;
  return static_cast<uint32_t>(*value);
}

std::string TitleAnswer(std::string_view titleUtf8) {
  std::string title = Utf8ToCp1251(titleUtf8);
  std::replace_if(
      title.begin(), title.end(), [](unsigned char c) { return c < ' ' || c == 0x7F; }, ' ');
  // One byte is one character in Windows-1251, so the cut never splits one.
  if (title.size() > kTitleBytes) title.resize(kTitleBytes);
  return title;
}
