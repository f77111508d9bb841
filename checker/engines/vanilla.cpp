// Vanilla: the discussion's JSON at /api/v2/discussions/{id}, whose `countComments` already leaves
// out the opening post. A missing discussion is its JSON error ({"message", "status"}) under 404,
// one in a category a guest may not view the same under 403, and one it knows was removed may
// answer 410 in that shape.
#include "checker/engines/reading/engine_reading.h"
#include "checker/engines/reading/listing_reading.h"

namespace {

// Comments a page by default; the opening post sits above the first page's comments.
constexpr int64_t kCommentsPerPage = 30;

std::string DataUrl(const ForumSite& site, uint32_t id) {
  return site.forum + "/api/v2/discussions/" + std::to_string(id);
}

// The slug is the last segment of the discussion's `url`: ".../discussion/{id}/{slug}".
std::string SlugIn(std::string_view url) {
  const size_t at = url.find("/discussion/");
  if (at == std::string_view::npos) return {};
  url.remove_prefix(at + 12);
  url = url.substr(0, url.find_first_of("?#"));
  const size_t slash = url.find('/');
  return slash == std::string_view::npos ? std::string() : std::string(url.substr(slash + 1));
}

TopicState Read(const EngineReply& reply, const AskedTopic&) {
  const auto f = ReadJsonFields(reply.body, {{"name"}, {"countComments"}, {"url"}});
  if (!f) return Failed("engine answer is not JSON");
  if ((*f)[0].kind != JsonKind::kString) return Failed("answer without a name");
  return FoundReplies((*f)[0].text, CountValue((*f)[1]), SlugIn((*f)[2].text));
}

bool SaysGone(const EngineReply& reply) {
  const auto f = ReadJsonFields(reply.body, {{"message"}, {"status"}});
  return f && (*f)[0].kind == JsonKind::kString && (*f)[1].kind == JsonKind::kInteger &&
         (*f)[1].integer == reply.status;
}

// Any slug serves the page; one is needed only to keep the page number in its place.
std::string PageUrl(const ForumSite& site, uint32_t id, const std::string& slug, int64_t post) {
  const std::string segment = AddressSegment(slug);
  const int64_t page = post <= 1 ? 1 : (post - 2) / kCommentsPerPage + 1;
  return site.forum + "/discussion/" + std::to_string(id) + "/" +
         (segment.empty() ? "topic" : segment) + "/p" + std::to_string(page);
}

// Every page defines its script settings in the head.
bool FrontPageSays(const EngineReply& front) {
  return HoldsAnyCase(front.body, "gdn=window.gdn||{};gdn.meta=");
}

// "/discussion/{id}/{slug}", also behind "index.php?p="; "/discussion/comment/{id}" names a
// comment.
std::optional<uint32_t> TopicIdIn(std::string_view path) {
  const size_t at = path.find("/discussion/");
  return at == std::string_view::npos ? std::nullopt : LeadingId(path.substr(at + 12));
}

// Discussions by their last comment, 50 a page; the announcements lead the first page.
std::string ListingUrl(const ForumSite& site, int page) {
  return PagedListing(site.forum + "/api/v2/discussions?sort=-dateLastComment&limit=50", page,
                      "&page=", 1);
}

std::optional<std::vector<ListedTopic>> ReadListing(const EngineReply& reply) {
  static const ListingShape kShape{{},           {"discussionID"},    {"countComments"},
                                   RepliesCount, {"dateLastComment"}, IsoTime,
                                   {{"pinned"}}};
  return ReadJsonListing(reply.body, kShape);
}

}  // namespace

extern const ForumEngine kVanilla{
    .name = "vanilla",
    .product = "Vanilla",
    .dataUrl = DataUrl,
    .goneStatuses = {403, 404, 410},
    .saysGone = SaysGone,
    .readTopic = Read,
    .pageUrl = PageUrl,
    .frontPageSays = FrontPageSays,
    .topicIdIn = TopicIdIn,
    .asks = "`/api/v2/discussions/{id}`",
    .ids = "the number in `/discussion/{id}/{slug}`",
    .click = "`/discussion/{id}/{slug}/p{page}`: the post's page, 30 comments a page",
    .unknown = "a forum that shows other than 30 comments a page opens another page",
    .listingUrl = ListingUrl,
    .readListing = ReadListing,
    .listing = "`/api/v2/discussions?sort=-dateLastComment`, 50 a page",
};
