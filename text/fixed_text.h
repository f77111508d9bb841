#pragma once
// Text in fixed-width, zero-terminated byte fields, and the trimming applied to everything the
// user or the checker hands us before it is stored.
#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

// Removes every byte of code 32 or below at both ends.
std::string_view TrimBlanks(std::string_view text);

// The meaningful text of a field: the bytes before the first zero.
inline std::string FieldText(std::span<const char> field) {
  return std::string(field.data(), strnlen(field.data(), field.size()));
}
template <size_t N>
std::string FieldText(const char (&field)[N]) {
  return FieldText(std::span<const char>(field));
}

// Stores `text` cut to the width - 1 bytes, so the terminating zero always fits; the rest is
// zeroed. The field is never empty.
inline void StoreField(std::span<char> field, std::string_view text) {
  const size_t length = std::min(text.size(), field.size() - 1);
  std::memset(field.data(), 0, field.size());
  std::memcpy(field.data(), text.data(), length);
}
template <size_t N>
void StoreField(char (&field)[N], std::string_view text) {
  StoreField(std::span<char>(field), text);
}
