// Lemmy: the post's JSON at /api/v3/post?id={id}; `post_view.counts.comments` counts the comments,
// which form a tree under the post. A missing, deleted or removed post is its JSON error:
// "couldnt_find_post" under 400 (0.19), or "not_found" under 404 where the database's own "not
// found" answers.
#include "checker/engines/reading/engine_reading.h"
#include "checker/engines/reading/listing_reading.h"

namespace {

std::string DataUrl(const ForumSite& site, uint32_t id) {
  return site.forum + "/api/v3/post?id=" + std::to_string(id);
}

TopicState Read(const EngineReply& reply, const AskedTopic&) {
  const auto f = ReadJsonFields(
      reply.body, {{"post_view", "post", "name"}, {"post_view", "counts", "comments"}});
  if (!f) return Failed("engine answer is not JSON");
  if ((*f)[0].kind != JsonKind::kString) return Failed("answer without a post name");
  return FoundReplies((*f)[0].text, CountValue((*f)[1]));
}

bool SaysGone(const EngineReply& reply) {
  const auto f = ReadJsonFields(reply.body, {{"error"}});
  return f && (*f)[0].kind == JsonKind::kString &&
         ((*f)[0].text == "couldnt_find_post" || (*f)[0].text == "not_found");
}

// A tree has no "post N": a click opens the post with its comments.
std::string PageUrl(const ForumSite& site, uint32_t id, const std::string&, int64_t) {
  return site.forum + "/post/" + std::to_string(id);
}

// lemmy-ui hands its first data to the page script, the site's own view in it.
bool FrontPageSays(const EngineReply& front) {
  return HoldsAnyCase(front.body, "window.isoData") && HoldsAnyCase(front.body, "\"site_view\"");
}

bool ProbeSays(const EngineReply& probe) {
  const auto f = ReadJsonFields(probe.body, {{"site_view", "site", "name"}, {"version"}});
  return f && (*f)[0].kind == JsonKind::kString && (*f)[1].kind == JsonKind::kString;
}

// "/post/{id}"; "/comment/{id}" names a comment.
std::optional<uint32_t> TopicIdIn(std::string_view path) {
  if (path.rfind("/post/", 0) != 0) return std::nullopt;
  return LeadingId(path.substr(6));
}

// Posts by their newest comment, 50 a page; the instance's featured posts lead.
std::string ListingUrl(const ForumSite& site, int page) {
  return PagedListing(site.forum + "/api/v3/post/list?sort=NewComments&type_=All&limit=50", page,
                      "&page=", 1);
}

std::optional<std::vector<ListedTopic>> ReadListing(const EngineReply& reply) {
  static const ListingShape kShape{{"posts"},
                                   {"post", "id"},
                                   {"counts", "comments"},
                                   RepliesCount,
                                   {"counts", "newest_comment_time"},
                                   IsoTime,
                                   {{"post", "featured_local"}, {"post", "featured_community"}}};
  return ReadJsonListing(reply.body, kShape);
}

}  // namespace

extern const ForumEngine kLemmy{
    .name = "lemmy",
    .product = "Lemmy",
    .dataUrl = DataUrl,
    .goneStatuses = {400, 404},
    .saysGone = SaysGone,
    .readTopic = Read,
    .pageUrl = PageUrl,
    .frontPageSays = FrontPageSays,
    .probePath = "/api/v3/site",
    .probeSays = ProbeSays,
    .topicIdIn = TopicIdIn,
    .asks = "`/api/v3/post?id={id}`",
    .ids = "the number in `/post/{id}`",
    .click = "`/post/{id}`: the post with its comments",
    .unknown = "comments form a tree: there is no \"post N\" to open",
    .listingUrl = ListingUrl,
    .readListing = ReadListing,
    .listing = "`/api/v3/post/list?sort=NewComments&type_=All`, 50 a page",
};
