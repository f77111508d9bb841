// Discourse: the topic's JSON at /t/{id}.json; a missing or private topic is its JSON error.
#include "checker/engines/reading/engine_reading.h"
#include "checker/engines/reading/listing_reading.h"

namespace {

std::string DataUrl(const ForumSite& site, uint32_t id) {
  return site.forum + "/t/" + std::to_string(id) + ".json";
}

// The fields come back in the order they were asked for: [0] is the title, [1] the post count. An
// answer without a text title is a failure, not a missing topic.
TopicState Read(const EngineReply& reply, const AskedTopic&) {
  const auto f = ReadJsonFields(reply.body, {{"title"}, {"posts_count"}});
  if (!f) return Failed("engine answer is not JSON");
  if ((*f)[0].kind != JsonKind::kString) return Failed("answer without a title");
  return FoundPosts((*f)[0].text, CountValue((*f)[1]));
}

// Both fields must be present with the right kinds, so an HTML error page or some other JSON does
// not pass for Discourse's own error.
bool SaysGone(const EngineReply& reply) {
  const auto f = ReadJsonFields(reply.body, {{"errors"}, {"error_type"}});
  return f && (*f)[0].kind == JsonKind::kArray && (*f)[1].kind == JsonKind::kString;
}

// Works without the slug, so only the id and the post number are needed.
std::string PageUrl(const ForumSite& site, uint32_t id, const std::string&, int64_t post) {
  return site.forum + "/t/" + std::to_string(id) + "/" + std::to_string(post);
}

// Looks for the start of the generator tag's content; the space is there because a version follows
// the name.
bool FrontPageSays(const EngineReply& front) {
  return HoldsAnyCase(front.body, "content=\"Discourse ");
}

// "/t/{slug}/{id}", "/t/{id}", each optionally followed by "/{post}".
std::optional<uint32_t> TopicIdIn(std::string_view path) {
  if (path.rfind("/t/", 0) != 0) return std::nullopt;
  path.remove_prefix(3);
  // The query and fragment are cut first, so that a slash inside them is not taken for a path
  // segment.
  path = path.substr(0, path.find_first_of("?#"));
  const std::string_view first = path.substr(0, path.find('/'));
  // The first segment is the id only if it is nothing but the number: in "/t/123/5" that gives
  // 123, and 5 is the post. A slug such as "2024-plans" differs from its leading number, so the id
  // is read from the segment after it.
  if (LeadingId(first) && std::to_string(*LeadingId(first)) == first) return LeadingId(first);
  // A lone slug has no id after it, and the substr below would throw for a position past the end.
  if (first.size() == path.size()) return std::nullopt;
  return LeadingId(path.substr(first.size() + 1));
}

// Topics by their last bump, 30 a page; the globally pinned lead the first page.
std::string ListingUrl(const ForumSite& site, int page) {
  return PagedListing(site.forum + "/latest.json?order=activity", page, "&page=", 0);
}

std::optional<std::vector<ListedTopic>> ReadListing(const EngineReply& reply) {
  // Built once, on the first call, and shared by later ones. `pinned` is read because pinned
  // topics stand at the front whatever their bumped_at says.
  static const ListingShape kShape{{"topic_list", "topics"},
                                   {"id"},
                                   {"posts_count"},
                                   PostsAsReplies,
                                   {"bumped_at"},
                                   IsoTime,
                                   {{"pinned"}}};
  return ReadJsonListing(reply.body, kShape);
}

}  // namespace

// A const object at namespace scope is private to its file by default; extern makes it visible to
// the others. The designated initialisers must keep the order of ForumEngine's members.
extern const ForumEngine kDiscourse{
    .name = "discourse",
    .product = "Discourse",
    .dataUrl = DataUrl,
    .goneStatuses = {403, 404, 410},
    .saysGone = SaysGone,
    .readTopic = Read,
    .pageUrl = PageUrl,
    .frontPageSays = FrontPageSays,
    .topicIdIn = TopicIdIn,
    .asks = "`/t/{id}.json`",
    .ids = "the number in `/t/{slug}/{id}`",
    .click = "`/t/{id}/{post}`: the post itself",
    .listingUrl = ListingUrl,
    .readListing = ReadListing,
    .listing = "`/latest.json?order=activity`, 30 a page",
};
