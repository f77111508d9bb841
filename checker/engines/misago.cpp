// Misago: the thread's JSON at /api/threads/{id}/, with `replies` counted without the opening post.
// A missing thread, or one hidden from guests, is its REST error ({"detail"}) under 404; one in a
// category a guest may not see, the same under 403. The answer has no slug of its own: the
// thread's `url.index` ("/t/{slug}/{id}/") carries it.
#include <algorithm>

#include "checker/engines/reading/engine_reading.h"
#include "checker/engines/reading/listing_reading.h"

namespace {

// Posts a page, and the few more the last page takes in rather than leaving them a page of
// their own (Misago's MISAGO_POSTS_PER_PAGE and MISAGO_POSTS_TAIL).
constexpr int64_t kPostsPerPage = 18;
constexpr int64_t kPostsTail = 6;

std::string DataUrl(const ForumSite& site, uint32_t id) {
  return site.forum + "/api/threads/" + std::to_string(id) + "/";
}

std::string SlugIn(std::string_view index) {
  const size_t at = index.find("/t/");
  if (at == std::string_view::npos) return {};
  index.remove_prefix(at + 3);
  return std::string(index.substr(0, index.find('/')));
}

TopicState Read(const EngineReply& reply, const AskedTopic&) {
  const auto f = ReadJsonFields(reply.body, {{"title"}, {"replies"}, {"url", "index"}});
  if (!f) return Failed("engine answer is not JSON");
  if ((*f)[0].kind != JsonKind::kString) return Failed("answer without a title");
  return FoundReplies((*f)[0].text, CountValue((*f)[1]), SlugIn((*f)[2].text));
}

bool SaysGone(const EngineReply& reply) {
  const auto f = ReadJsonFields(reply.body, {{"detail"}});
  return f && (*f)[0].kind == JsonKind::kString;
}

// A page past the last is a 404, and the last page takes in a tail of up to kPostsTail posts: a
// post among the first kPostsTail of its page may be on the page before, so that page is opened,
// which always exists. Misago redirects a wrong slug to the right one, and page 1 to the
// thread's own address.
std::string PageUrl(const ForumSite& site, uint32_t id, const std::string& slug, int64_t post) {
  const int64_t before = std::max<int64_t>(post, 1) - 1;
  int64_t page = before / kPostsPerPage + 1;
  if (page > 1 && before % kPostsPerPage < kPostsTail) --page;
  const std::string segment = AddressSegment(slug);
  return site.forum + "/t/" + (segment.empty() ? "thread" : segment) + "/" + std::to_string(id) +
         "/" + (page > 1 ? std::to_string(page) + "/" : "");
}

// Its pages mount the application into one container.
bool FrontPageSays(const EngineReply& front) {
  return HoldsAnyCase(front.body, "<div id=\"misago-container\"");
}

// "/t/{slug}/{id}/", optionally followed by a page or "post/{pid}/".
std::optional<uint32_t> TopicIdIn(std::string_view path) {
  if (path.rfind("/t/", 0) != 0) return std::nullopt;
  path.remove_prefix(3);
  const size_t slash = path.find('/');
  return slash == std::string_view::npos ? std::nullopt : LeadingId(path.substr(slash + 1));
}

// Threads by their last post; the globally pinned (weight 2) lead the first page.
std::string ListingUrl(const ForumSite& site, int page) {
  return PagedListing(site.forum + "/api/threads/?list=all", page, "&page=", 1);
}

std::optional<std::vector<ListedTopic>> ReadListing(const EngineReply& reply) {
  static const ListingShape kShape{{"results"},      {"id"},  {"replies"}, RepliesCount,
                                   {"last_post_on"}, IsoTime, {{"weight"}}};
  return ReadJsonListing(reply.body, kShape);
}

}  // namespace

extern const ForumEngine kMisago{
    .name = "misago",
    .product = "Misago",
    .dataUrl = DataUrl,
    .goneStatuses = {403, 404},
    .saysGone = SaysGone,
    .readTopic = Read,
    .pageUrl = PageUrl,
    .frontPageSays = FrontPageSays,
    .topicIdIn = TopicIdIn,
    .asks = "`/api/threads/{id}/`",
    .ids = "the number in `/t/{slug}/{id}/`",
    .click = "`/t/{slug}/{id}/{page}/`: the post's page, 18 posts a page",
    .unknown =
        "a post among the first 6 of its page opens the page before, where the last page "
        "takes it in; other than 18 posts a page opens another page",
    .listingUrl = ListingUrl,
    .readListing = ReadListing,
    .listing = "`/api/threads/?list=all`",
};
