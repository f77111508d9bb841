#pragma once
// The schema.org data many engines put on a topic's page for search engines: the posting the
// page is about (a DiscussionForumPosting, alone, in an @graph or as a WebPage's mainEntity, or
// the Question of a QAPage), in JSON-LD or in microdata.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "checker/engines/reading/forum_engine.h"

struct PostingData {
  std::string titleUtf8;           // headline, else name
  std::optional<int64_t> replies;  // commentCount, a comment counter, or a question's answerCount
};

// The first posting of the page, JSON-LD before microdata; none when the page holds none or is
// beyond the parser's bounds. `utf8` is the page's text.
std::optional<PostingData> ReadPostingData(std::string_view utf8);

// The topic of a page by its posting, read in the page's charset: a posting with a title but no
// count is no answer, never a topic without replies.
TopicState ReadStructuredTopic(const EngineReply& page);
