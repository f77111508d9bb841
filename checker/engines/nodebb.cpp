// NodeBB: the topic's page data at /api/topic/{id}. Its own "gone" is its 404 page data, a
// guest's "not-authorized", or (1.4) a bare "Not Found" that only its X-Powered-By tells from a
// proxy's.
#include "checker/engines/reading/engine_reading.h"
#include "checker/engines/reading/html_reading.h"
#include "checker/engines/reading/listing_reading.h"

namespace {

std::string DataUrl(const ForumSite& site, uint32_t id) {
  return site.forum + "/api/topic/" + std::to_string(id);
}

TopicState Read(const EngineReply& reply, const AskedTopic&) {
  const auto f = ReadJsonFields(reply.body, {{"titleRaw"}, {"title"}, {"postcount"}, {"slug"}});
  if (!f) return Failed("engine answer is not JSON");
  const JsonField& raw = (*f)[0];
  const JsonField& title = (*f)[1];
  std::optional<std::string> text;
  // Older versions send `title` HTML-escaped and the plain one as `titleRaw`.
  if (raw.kind == JsonKind::kString) {
    text = raw.text;
  } else if (title.kind == JsonKind::kString) {
    text = HtmlText(title.text);
  }
  if (!text) return Failed("answer without a readable title");
  return FoundPosts(std::move(*text), CountValue((*f)[2]), (*f)[3].text);
}

bool SaysGone(const EngineReply& reply) {
  if (reply.poweredBy == "NodeBB") return true;
  const auto f = ReadJsonFields(reply.body, {{}, {"title"}});
  if (!f) return false;
  const JsonField& answer = (*f)[0];
  const JsonField& title = (*f)[1];
  return (answer.kind == JsonKind::kString && answer.text == "not-authorized") ||
         (title.kind == JsonKind::kString && title.text.rfind("[[global:40", 0) == 0);
}

// NodeBB's slug starts with the topic's id; one that does not is not trusted to name the page,
// and a wrong words part only makes NodeBB redirect to the right one.
std::string PageUrl(const ForumSite& site, uint32_t id, const std::string& slug, int64_t post) {
  const std::string prefix = std::to_string(id) + "/";
  const std::string path = SlugPath(slug.rfind(prefix, 0) == 0 ? slug : prefix + "topic");
  return site.forum + "/topic/" + path + "/" + std::to_string(post);
}

bool FrontPageSays(const EngineReply& front) {
  return front.poweredBy == "NodeBB";
}

// "/topic/{id}/{slug}".
std::optional<uint32_t> TopicIdIn(std::string_view path) {
  if (path.rfind("/topic/", 0) != 0) return std::nullopt;
  return LeadingId(path.substr(7));
}

// Topics by their last post, 20 a page by default, of the 200 most recent at most (NodeBB's
// recentMaxTopics); its pages count from 1.
constexpr int kListingPages = 10;

std::string ListingUrl(const ForumSite& site, int page) {
  if (page >= kListingPages) return {};
  return PagedListing(site.forum + "/api/recent", page, "?page=", 1);
}

std::optional<std::vector<ListedTopic>> ReadListing(const EngineReply& reply) {
  static const ListingShape kShape{{"topics"},     {"tid"},          {"postcount"},
                                   PostsAsReplies, {"lastposttime"}, MillisecondsTime,
                                   {{"pinned"}}};
  return ReadJsonListing(reply.body, kShape);
}

}  // namespace

extern const ForumEngine kNodeBB{
    .name = "nodebb",
    .product = "NodeBB",
    .dataUrl = DataUrl,
    .goneStatuses = {401, 403, 404, 410},
    .saysGone = SaysGone,
    .readTopic = Read,
    .pageUrl = PageUrl,
    .frontPageSays = FrontPageSays,
    .topicIdIn = TopicIdIn,
    .asks = "`/api/topic/{id}`",
    .ids = "the number in `/topic/{id}/{slug}`",
    .click = "`/topic/{id}/{slug}/{post}`: the post itself",
    .listingUrl = ListingUrl,
    .readListing = ReadListing,
    .listing = "`/api/recent`, 20 a page",
};
