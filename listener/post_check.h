#pragma once
// What a new reply count from the checker does to a watched post.
#include <cstdint>

#include "records/post_info.h"

struct CountChange {
  bool recorded = false;     // the record changed and its row and file must follow
  bool notify = false;       // the change raises a notice
  bool increase = false;     // the count rose (only meaningful with notify)
  bool ownAbsorbed = false;  // a rise was taken up by the user's own expected replies
  int32_t before = 0;        // the count the change was counted from
};

// Applies `newCount` to `post`, whose count was `oldCount` when its request was built. An equal
// count changes nothing at all, and a topic is reported gone only once. A gone topic keeps its
// reading position in `lastViewed`, and when it answers again the change is counted from there.
CountChange ApplyNewCount(SPostInfo& post, int32_t oldCount, int32_t newCount, double now);
