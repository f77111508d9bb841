/*
 * Reads a signed 32-bit number from text: ReadWholeNumber drops leading spaces and lets the prefix
 * choose between ReadHex and ReadDecimal. Both refuse an empty run of digits and any foreign
 * character, returning nullopt rather than a partial value.
 */
#include "text/whole_number.h"

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

namespace {

std::optional<int32_t> ReadHex(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : digits) {
    const int digit = HexDigit(c);
    if (digit < 0) return std::nullopt;
    value = value * 16 + digit;
    // Checking after each digit keeps value far below the 64-bit limit, however many digits
    // follow.
    if (value > 0xFFFFFFFFu) return std::nullopt;
  }
  // FFFFFFFF comes out as -1.
  return static_cast<int32_t>(static_cast<uint32_t>(value));
}

std::optional<int32_t> ReadDecimal(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  // The negative side reaches one further: -2147483648 is read, while 2147483648 is refused.
  const int64_t limit = negative ? 2147483648LL : 2147483647LL;
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > limit) return std::nullopt;
  }
  return static_cast<int32_t>(negative ? -value : value);
}

}  // namespace

std::optional<int32_t> ReadWholeNumber(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  if (text.starts_with("0x") || text.starts_with("0X")) return ReadHex(text.substr(2));
  if (text.starts_with('$') || text.starts_with('x') || text.starts_with('X')) {
    return ReadHex(text.substr(1));
  }
  return ReadDecimal(text);
}
