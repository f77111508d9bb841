#pragma once
// Text in fixed-width, zero-terminated byte fields, and the trimming applied to everything the
// user or the checker hands us before it is stored.
#include <cstring>
#include <string>
#include <string_view>

// Removes every byte of code 32 or below at both ends.
std::string_view TrimBlanks(std::string_view text);

// The meaningful text of a field: the bytes before the first zero.
template <size_t N>
std::string FieldText(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

// Stores `text` cut to N - 1 bytes, so the terminating zero always fits; the rest is zeroed.
template <size_t N>
void StoreField(char (&field)[N], std::string_view text) {
  const size_t length = std::min(text.size(), N - 1);
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), length);
}
