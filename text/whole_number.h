#pragma once
// The one whole-number reader behind the checker's count answer, the settings' numbers and the
// add-post dialog: optional leading spaces, then an optional sign and decimal digits, or one of
// the prefixes "$", "x", "X", "0x", "0X" and hexadecimal digits; nothing after. Decimal values
// outside the signed 32-bit range are not numbers; hexadecimal values up to FFFFFFFF are taken
// as the 32-bit pattern.
#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

std::optional<int32_t> ReadWholeNumber(std::string_view text);

// The stricter reading of the checker's own inputs (its addresses' parameters, the topics file,
// the command line, the engines' counts): the whole text as std::from_chars reads a `Number`, an
// optional minus and decimal digits (or a decimal fraction), in the type's range; no blanks, no
// plus, no hexadecimal.
template <typename Number>
std::optional<Number> ReadDecimal(std::string_view text) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The value of a hexadecimal digit in either case, or -1.
int HexDigit(char c);
