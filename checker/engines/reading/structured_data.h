#pragma once
// The schema.org data many engines put on a topic's page for search engines: the posting the
// page is about (a DiscussionForumPosting, alone, in an @graph or as a WebPage's mainEntity, or
// the Question of a QAPage), in JSON-LD or in microdata.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "checker/engines/reading/forum_engine.h"

struct PostingData {
  std::string titleUtf8;           // headline, else name
  std::optional<int64_t> replies;  // commentCount, a comment counter, or a question's answerCount
  // The pages it says it is: its url, @id and mainEntityOfPage, and those of the page whose
  // mainEntity it is.
  std::vector<std::string> addresses;
};

// The postings of the page in order, JSON-LD before microdata; none when the page holds none or
// is beyond the parser's bounds. `utf8` is the page's text.
std::vector<PostingData> ReadPostingData(std::string_view utf8);

// Whether `address`, as a posting gives it, is the topic's page. Of the origin only the host is
// compared, its case and a leading "www." aside: a forum writes its canonical scheme, port and
// name, which need not be those the bridge is given, while another topic's posting has another
// path. The path names the topic when the engine reads the topic's id from it (its slugged
// addresses), or when it is the asked address's path and query, a trailing slash and a fragment
// aside. An address without an origin is the page's own site's.
bool NamesTopic(std::string_view address, const AskedTopic& topic);

// The topic of a page by its posting, read in the page's charset: the posting that names the
// topic's address, else the page's only posting, whatever it names; several naming none of them
// it is no answer, as is a posting with a title but no count, never a topic without replies.
TopicState ReadStructuredTopic(const EngineReply& page, const AskedTopic& topic);
