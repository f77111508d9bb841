#include "listener/post_check.h"

#include <algorithm>

namespace {

CountChange TopicGone(SPostInfo& post, int32_t oldCount, double now) {
  if (oldCount == -1) return {};
  post.replies = -1;
  post.lastViewed = -1;
  post.lastRequest = now;
  return {.recorded = true, .notify = true};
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
  return {.recorded = true, .notify = !ownAbsorbed, .increase = true, .ownAbsorbed = ownAbsorbed};
}

CountChange RepliesRemoved(SPostInfo& post, int32_t oldCount, int32_t newCount, double now) {
  post.replies = newCount;
  if (post.unviewed == 0) post.lastViewed = oldCount;
  post.lastRequest = now;
  return {.recorded = true, .notify = true, .increase = false};
}

}  // namespace

CountChange ApplyNewCount(SPostInfo& post, int32_t oldCount, int32_t newCount, double now) {
  if (newCount == -1) return TopicGone(post, oldCount, now);
  if (newCount > oldCount) return NewReplies(post, oldCount, newCount, now);
  if (newCount < oldCount) return RepliesRemoved(post, oldCount, newCount, now);
  return {};
}
