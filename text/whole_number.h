#pragma once
// The one whole-number reader behind the checker's count answer, the settings' numbers and the
// add-post dialog: optional leading spaces, then an optional sign and decimal digits, or one of
// the prefixes "$", "x", "X", "0x", "0X" and hexadecimal digits; nothing after. Decimal values
// outside the signed 32-bit range are not numbers; hexadecimal values up to FFFFFFFF are taken
// as the 32-bit pattern.
#include <cstdint>
#include <optional>
#include <string_view>

std::optional<int32_t> ReadWholeNumber(std::string_view text);

// The value of a hexadecimal digit in either case, or -1.
int HexDigit(char c);
