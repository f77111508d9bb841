#pragma once
// Header names, hosts, schemes and charsets compare without regard to ASCII case.
#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

inline std::string AsciiLowered(std::string_view text) {
  std::string lowered(text);
  std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lowered;
}
