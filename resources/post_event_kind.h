#pragma once
// What changed in a watched topic: the listener finds it, its event carries it, and its popup
// shows the message and the background of that kind. Plain C++, below everything that uses it.
#include <cstdint>

enum PostEventKind : uint8_t {
  kNewReply = 0,        // blue
  kRepliesRemoved = 1,  // yellow
  kTopicRemoved = 2,    // red
};
inline constexpr int kPostEventKindCount = 3;
