#pragma once
// Reading an engine's JSON listing of recently active topics as it streams by: only the few
// fields of each entry are kept, and only kMostListed entries, whatever the answer holds.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "checker/engines/reading/forum_engine.h"
#include "checker/engines/reading/json_reading.h"

// Seconds since 1970 of an ISO 8601 time: "2024-01-05T12:30:00Z", with a fraction of a second,
// with an offset ("+00:00", "+0300"), or without a zone, taken as UTC. None for any other text.
std::optional<int64_t> IsoSeconds(std::string_view text);

// Where one engine's listing keeps its entries and, inside each entry, the fields read from it.
struct ListingShape {
  JsonPath entries;  // the array of entries; empty when the answer itself is that array
  JsonPath id;       // the topic's id, a number or a numeric string
  JsonPath count;
  // The count as the topic's own answer counts it, from the listing's field.
  std::optional<int64_t> (*replies)(const JsonField& count);
  JsonPath time;
  std::optional<int64_t> (*seconds)(const JsonField& time);
  // Any of these set (true, or a number above 0) marks the entry pinned.
  std::vector<JsonPath> pinned;
};

// The entries of `body` in their order, those without a readable id left out. None when `body`
// is not JSON or has no array where the shape keeps its entries.
std::optional<std::vector<ListedTopic>> ReadJsonListing(std::string_view body,
                                                        const ListingShape& shape);

// Counts: an engine that counts the opening post among its posts, or one that counts replies.
std::optional<int64_t> PostsAsReplies(const JsonField& posts);
std::optional<int64_t> RepliesCount(const JsonField& replies);
// Times: an ISO 8601 text, or milliseconds since 1970 as a number or a numeric string.
std::optional<int64_t> IsoTime(const JsonField& time);
std::optional<int64_t> MillisecondsTime(const JsonField& time);

// `address` with `parameter` ("&page=") and the number of page `page` (from 0) after it, for a
// listing whose own numbers start at `first` and go up by `step` a page; empty for a page below 0.
std::string PagedListing(std::string address, int page, std::string_view parameter, int64_t first,
                         int64_t step = 1);
