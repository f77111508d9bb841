// Hacker News: the item's JSON at /v0/item/{id}.json on its Firebase interface, which answers 200
// for everything. An id that names no item answers `null`; a deleted item keeps only its id,
// type and `deleted`; a dead one (`dead`) is hidden from readers who have not asked to see it.
// Stories and polls carry `descendants`, the whole tree of comments; a job takes none. A comment
// or a poll option is no topic to watch: it has no title and no `descendants`.
#include "checker/engines/reading/engine_reading.h"

namespace {

std::string DataUrl(const ForumSite& site, uint32_t id) {
  return site.forum + "/v0/item/" + std::to_string(id) + ".json";
}

TopicState Read(const EngineReply& reply, const AskedTopic&) {
  const auto f = ReadJsonFields(reply.body, {{"title"}, {"descendants"}, {"type"}});
  if (!f) return Failed("engine answer is not JSON");
  if ((*f)[0].kind != JsonKind::kString) return Failed("answer without a title");
  if ((*f)[2].text == "job" && (*f)[1].kind == JsonKind::kAbsent) {
    return FoundReplies((*f)[0].text, 0);
  }
  return FoundReplies((*f)[0].text, CountValue((*f)[1]));
}

bool SaysGone(const EngineReply& reply) {
  const auto f = ReadJsonFields(reply.body, {{}, {"deleted"}, {"dead"}, {"type"}});
  if (!f) return false;
  const JsonField& type = (*f)[3];
  return (*f)[0].kind == JsonKind::kNull || (*f)[1].kind == JsonKind::kTrue ||
         (*f)[2].kind == JsonKind::kTrue || type.text == "comment" || type.text == "pollopt";
}

// Comments form a tree: a click opens the item's page whatever the post.
std::string PageUrl(const ForumSite& site, uint32_t id, const std::string&, int64_t) {
  const std::string pages =
      site.pageAddress.empty() ? "https://news.ycombinator.com" : site.pageAddress;
  return pages + "/item?id=" + std::to_string(id);
}

// The interface's address serves no page of its own to tell it by.
bool FrontPageSays(const EngineReply&) {
  return false;
}

// The largest item id, a bare number.
bool ProbeSays(const EngineReply& probe) {
  const auto f = ReadJsonFields(probe.body, {{}});
  return f && (*f)[0].kind == JsonKind::kInteger && (*f)[0].integer > 0;
}

// "item?id={id}" on the site, "/v0/item/{id}.json" on the interface.
std::optional<uint32_t> TopicIdIn(std::string_view path) {
  if (path.rfind("/v0/item/", 0) == 0) return LeadingId(path.substr(9));
  if (path.rfind("/item?", 0) != 0) return std::nullopt;
  const auto id = QueryValue(path, "id");
  return id ? LeadingId(*id) : std::nullopt;
}

}  // namespace

extern const ForumEngine kHackerNews{
    .name = "hackernews",
    .product = "Hacker News",
    .dataUrl = DataUrl,
    .goneStatuses = {200},
    .saysGone = SaysGone,
    .readTopic = Read,
    .pageUrl = PageUrl,
    .frontPageSays = FrontPageSays,
    .probePath = "/v0/maxitem.json",
    .probeSays = ProbeSays,
    .topicIdIn = TopicIdIn,
    .asks = "`/v0/item/{id}.json` on `https://hacker-news.firebaseio.com` (`--forum` left out)",
    .ids = "the number in `item?id={id}`: a story, poll or job",
    .click = "`https://news.ycombinator.com/item?id={id}` (`--pages URL` names another)",
    .unknown =
        "comments form a tree: there is no \"post N\" to open; a comment's id is no topic "
        "(answered as missing)",
    .defaultForum = "https://hacker-news.firebaseio.com",
};
