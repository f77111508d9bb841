#pragma once
// One watched post as it lies in posts.dat: 540 packed bytes, little-endian, Windows-1251 text.
// Files written by the 32-bit Windows build load here unchanged, and ours load there.
#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little, "the record files are little-endian");

#pragma pack(push, 1)
struct SPostInfo {
  char name[255];       // topic title, trimmed, zero-terminated
  uint32_t forumId;     // forum section number
  uint32_t postId;      // topic id; unique among the watched posts
  int32_t replies;      // last known reply count; -1 when the topic is gone
  int32_t lastViewed;   // the count the user had seen before the pending news
  char session[255];    // forum session number text, possibly empty
  double lastRequest;   // day count of the last recorded change
  uint32_t item;        // the Windows build's row link; meaningless in the file, written as 0
  uint8_t unviewed;     // 1 while a notice has not been looked at
  uint8_t ownExpected;  // coming replies that are the user's own
};
#pragma pack(pop)

static_assert(sizeof(SPostInfo) == 540);
static_assert(offsetof(SPostInfo, name) == 0);
static_assert(offsetof(SPostInfo, forumId) == 255);
static_assert(offsetof(SPostInfo, postId) == 259);
static_assert(offsetof(SPostInfo, replies) == 263);
static_assert(offsetof(SPostInfo, lastViewed) == 267);
static_assert(offsetof(SPostInfo, session) == 271);
static_assert(offsetof(SPostInfo, lastRequest) == 526);
static_assert(offsetof(SPostInfo, item) == 534);
static_assert(offsetof(SPostInfo, unviewed) == 538);
static_assert(offsetof(SPostInfo, ownExpected) == 539);
