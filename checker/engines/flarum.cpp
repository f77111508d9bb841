// Flarum: the discussion's JSON:API document at /api/discussions/{id}; a missing or hidden one is
// its JSON:API error.
#include "checker/engines/reading/engine_reading.h"
#include "checker/engines/reading/listing_reading.h"

namespace {

std::string DataUrl(const ForumSite& site, uint32_t id) {
  return site.forum + "/api/discussions/" + std::to_string(id);
}

TopicState Read(const EngineReply& reply, const AskedTopic&) {
  const auto f = ReadJsonFields(reply.body, {{"data", "attributes"},
                                             {"data", "attributes", "title"},
                                             {"data", "attributes", "commentCount"}});
  if (!f) return Failed("engine answer is not JSON");
  if ((*f)[0].kind != JsonKind::kObject) return Failed("answer without data.attributes");
  if ((*f)[1].kind != JsonKind::kString) return Failed("answer without a title");
  return FoundPosts((*f)[1].text, CountValue((*f)[2]));
}

bool SaysGone(const EngineReply& reply) {
  const auto f = ReadJsonFields(reply.body, {{"errors"}, {"errors", "0", "code"}});
  return f && (*f)[0].kind == JsonKind::kArray && (*f)[1].kind == JsonKind::kString;
}

std::string PageUrl(const ForumSite& site, uint32_t id, const std::string&, int64_t post) {
  return site.forum + "/d/" + std::to_string(id) + "/" + std::to_string(post);
}

// Its page boots from a "flarum-loading" block.
bool FrontPageSays(const EngineReply& front) {
  return HoldsAnyCase(front.body, "id=\"flarum-loading\"");
}

// "/d/{id}-{slug}" or "/d/{id}".
std::optional<uint32_t> TopicIdIn(std::string_view path) {
  if (path.rfind("/d/", 0) != 0) return std::nullopt;
  return LeadingId(path.substr(3));
}

// Discussions by their last post, 50 a page. With a sort asked for, the sticky ones are not
// lifted to the top; they are told as pinned all the same.
std::string ListingUrl(const ForumSite& site, int page) {
  return PagedListing(site.forum + "/api/discussions?sort=-lastPostedAt&page%5Blimit%5D=50", page,
                      "&page%5Boffset%5D=", 0, 50);
}

std::optional<std::vector<ListedTopic>> ReadListing(const EngineReply& reply) {
  static const ListingShape kShape{{"data"},
                                   {"id"},
                                   {"attributes", "commentCount"},
                                   PostsAsReplies,
                                   {"attributes", "lastPostedAt"},
                                   IsoTime,
                                   {{"attributes", "isSticky"}}};
  return ReadJsonListing(reply.body, kShape);
}

}  // namespace

extern const ForumEngine kFlarum{
    .name = "flarum",
    .product = "Flarum",
    .dataUrl = DataUrl,
    .goneStatuses = {401, 403, 404, 410},
    .saysGone = SaysGone,
    .readTopic = Read,
    .pageUrl = PageUrl,
    .frontPageSays = FrontPageSays,
    .topicIdIn = TopicIdIn,
    .asks = "`/api/discussions/{id}`",
    .ids = "the number in `/d/{id}-{slug}`",
    .click = "`/d/{id}/{post}`: the post itself",
    .listingUrl = ListingUrl,
    .readListing = ReadListing,
    .listing = "`/api/discussions?sort=-lastPostedAt`, 50 a page",
};
