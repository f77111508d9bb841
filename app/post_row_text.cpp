/*
 * Picks the record's field for a column and turns it into text; the forum's number is looked up in
 * the table of sections.
 */
#include "app/post_row_text.h"

#include "records/forum_sections.h"
#include "text/cp1251.h"
#include "text/day_count.h"
#include "text/fixed_text.h"

std::string ForumName(uint32_t number) {
  for (const ForumSection& section : kForumSections) {
    // The table's text is UTF-8 and is converted to match the other columns.
    if (section.number == number) return std::string(TrimBlanks(Utf8ToCp1251(section.item)));
  }
  return {};
}

std::string PostColumnText(const SPostInfo& post, PostColumn column) {
  switch (column) {
    case kColumnPostId:
      return std::to_string(post.postId);
    case kColumnName:
      return FieldText(post.name);
    case kColumnForum:
      return ForumName(post.forumId);
    case kColumnReplies:
      // A count of -1 marks a removed topic; 12 gives "12".
      return post.replies == -1 ? Utf8ToCp1251("<удалено>") : std::to_string(post.replies);
    case kColumnLastRequest:
      return FormatDayCount(post.lastRequest);
    case kColumnOwnExpected:
      return std::to_string(post.ownExpected);
    case kColumnSession:
      return FieldText(post.session);
    // Not a real column; it gives an empty text.
    case kPostColumnCount:
      break;
  }
  return {};
}
