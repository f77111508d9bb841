// The checker's answers come from the network: a title answer and a count answer may hold any
// bytes, and the count then meets a record whose old count may be anything a file held.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string_view>

#include "listener/checker_request.h"
#include "listener/post_check.h"
#include "text/fixed_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  if (const auto title = ReadTitleAnswer(body)) {
    if (title->size() >= sizeof(SPostInfo::name)) std::abort();
  }
  const int32_t count = ReadCountAnswer(body);
  for (const int32_t old :
       {std::numeric_limits<int32_t>::min(), -1, 0, 10, std::numeric_limits<int32_t>::max()}) {
    for (const uint8_t ownExpected : {0, 1, 255}) {
      SPostInfo post{};
      post.replies = old;
      post.lastViewed = old;
      post.ownExpected = ownExpected;
      ApplyNewCount(post, old, count, 0.0);
    }
  }
  return 0;
}
