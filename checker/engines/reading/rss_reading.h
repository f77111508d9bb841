#pragma once
// Reading the RSS feeds some engines list their active topics in: a feed's items within fixed
// bounds, without building the document, and the dates feeds write.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a listing reads of one item of a feed: each element's text with its entities and CDATA
// sections resolved and the blanks around it left out; empty when the item has no such element.
struct RssItem {
  std::string link;
  std::string guid;
  std::string pubDate;
  std::string comments;  // slash:comments, the Slash module's count of comments
};

// The items of the feed's channel, in its order, the first `most` of them; the rest of the feed
// is left unread. None for a body that is not an RSS feed (<rss> with its <channel>), that breaks
// off or is not well-formed before reading stops, or that nests deeper than any feed does.
std::optional<std::vector<RssItem>> ReadRssItems(std::string_view body, size_t most);

// Seconds since 1970 (UTC) of a date as RFC 822 and RFC 2822 write it: "Tue, 05 Jan 2024
// 12:30:00 +0000", the day's name and the seconds optional, the zone an offset or one of the
// names feeds write (UT, UTC, GMT, Z, and EST to PDT). None for any other text.
std::optional<int64_t> RfcDateSeconds(std::string_view text);

// The path and query of an absolute address ("/threads/a.5/" of "https://f.org/threads/a.5/"),
// for the engines' topicIdIn; the text itself when it names no scheme.
std::string_view AddressPath(std::string_view address);
