#pragma once
// The texts of a post's row in the list, as Windows-1251 bytes.
#include <cstdint>
#include <string>

#include "records/post_info.h"

enum PostColumn {
  kColumnPostId = 0,
  kColumnName,
  kColumnForum,
  kColumnReplies,
  kColumnLastRequest,
  kColumnOwnExpected,
  kColumnSession,
  kPostColumnCount
};

// The forum section of a number; empty for a number no section has.
std::string ForumName(uint32_t number);
std::string PostColumnText(const SPostInfo& post, PostColumn column);
