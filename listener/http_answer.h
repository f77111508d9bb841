#pragma once
// A checker's whole answer, whatever its status: what a question needs that is more than a body.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "text/ascii_lowered.h"

struct HttpAnswer {
  long status = 0;
  // The final answer's header fields, after any redirects, values trimmed.
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  // The first value of the field, or none.
  const std::string* Header(std::string_view name) const {
    const std::string wanted = AsciiLowered(name);
    for (const auto& [field, value] : headers) {
      if (AsciiLowered(field) == wanted) return &value;
    }
    return nullptr;
  }
};
