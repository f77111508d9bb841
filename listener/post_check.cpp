#include "listener/post_check.h"

#include <algorithm>

namespace {

CountChange TopicGone(SPostInfo& post, int32_t oldCount, double now) {
  if (oldCount == -1) return {};
  post.replies = -1;
  // Engines report as gone what is undone a minute later (a soft delete, a move, a moderation
  // queue): the reading position stays, by the rule of every other change.
  if (post.unviewed == 0) post.lastViewed = oldCount;
  post.lastRequest = now;
  return {.recorded = true, .notify = true, .before = oldCount};
}

// Back with the count it had: the row shows it again, nobody needs to be told.
CountChange SameCountBack(SPostInfo& post, int32_t count, double now) {
  post.replies = count;
  post.lastRequest = now;
  return {.recorded = true, .before = count};
}

CountChange NewReplies(SPostInfo& post, int32_t oldCount, int32_t newCount, double now) {
  const bool ownAbsorbed = post.ownExpected > 0;
  if (ownAbsorbed) {
    const int64_t added = int64_t{newCount} - oldCount;
    post.ownExpected = static_cast<uint8_t>(std::max<int64_t>(0, post.ownExpected - added));
  }
  // While news are pending, lastViewed keeps the count the user saw last.
  if (post.unviewed == 0) post.lastViewed = oldCount;
  post.replies = newCount;
  post.lastRequest = now;
  return {.recorded = true,
          .notify = !ownAbsorbed,
          .increase = true,
          .ownAbsorbed = ownAbsorbed,
          .before = oldCount};
}

CountChange RepliesRemoved(SPostInfo& post, int32_t oldCount, int32_t newCount, double now) {
  post.replies = newCount;
  if (post.unviewed == 0) post.lastViewed = oldCount;
  post.lastRequest = now;
  return {.recorded = true, .notify = true, .increase = false, .before = oldCount};
}

}  // namespace

CountChange ApplyNewCount(SPostInfo& post, int32_t oldCount, int32_t newCount, double now) {
  if (newCount == -1) return TopicGone(post, oldCount, now);
  const bool back = oldCount == -1;
  if (back) {
    // A record of an older build kept no position (-1): it comes back as if it were 0.
    if (post.lastViewed < 0) post.lastViewed = 0;
    oldCount = post.lastViewed;
  }
  if (newCount > oldCount) return NewReplies(post, oldCount, newCount, now);
  if (newCount < oldCount) return RepliesRemoved(post, oldCount, newCount, now);
  return back ? SameCountBack(post, newCount, now) : CountChange{};
}
