#pragma once
// The reading layer every engine shares: the three answers a reading gives, counts as engines
// write them, page text in its own charset, and path pieces that cannot leave their place.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "checker/engines/reading/forum_engine.h"
#include "checker/engines/reading/json_reading.h"

// Blanks alone (a title of them says no more than an empty one).
bool IsBlankText(std::string_view text);

TopicState Failed(std::string problem);
TopicState Missing();
// A topic counted in posts: the engine counts the opening post, the checker answers replies.
TopicState FoundPosts(std::string title, std::optional<int64_t> posts, std::string slug = {});
// A topic counted in replies already.
TopicState FoundReplies(std::string title, std::optional<int64_t> replies, std::string slug = {});

// Engines send counts as numbers or as numeric strings.
std::optional<int64_t> CountValue(const JsonField& field);
// The first number of a text: "5 posts", "Сообщений: 5", "1,234 posts", "1 234 posts". None
// when that number is not one on its own: with a sign, a fraction, an exponent or letters on it.
std::optional<int64_t> FirstNumber(std::string_view text);
// A text that is a count and nothing else, blanks around it and its groups aside: "1,234".
std::optional<int64_t> WholeCount(std::string_view text);
// The page as UTF-8: by the charset of its Content-Type, else of its own declaration.
std::string PageText(const EngineReply& reply);

// The page, from 1, that shows post `post` (the first post is 1) at `postsPerPage` posts a page.
int64_t PageOfPost(int64_t post, int64_t postsPerPage);

// Each byte that is not a plain path character as %XX, so a slug can never end the path.
std::string EncodePath(std::string_view path);
// A slug's segments encoded, the dot segments a browser would resolve left out.
std::string SlugPath(std::string_view slug);
// A segment of an engine's own page address (a slug as its links carry it): kept when already in
// address form, encoded otherwise; empty when it could leave its place.
std::string AddressSegment(std::string_view segment);
// The id that starts a path segment: "123" in "/threads/123/", "/topic/123-title/".
std::optional<uint32_t> LeadingId(std::string_view text);
// The value of `name` in a query ("?a=1&tid=5"), or none.
std::optional<std::string_view> QueryValue(std::string_view pathAndQuery, std::string_view name);
// Whether `text` holds `part`, ASCII letters of either case alike.
bool HoldsAnyCase(std::string_view text, std::string_view part);
