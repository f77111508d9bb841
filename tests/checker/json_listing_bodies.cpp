// Listing pages of the engines whose listing is JSON, each in the shape its fixture
// (fixtures/README.md) has, with only the fields around the ones read.
#include <ctime>
#include <map>

#include "checker/listing_bodies.h"

namespace {

// "2024-01-05T12:30:00" and the rest of the engine's own way of writing a time's zone.
std::string IsoTime(int64_t seconds, const std::string& zone) {
  // The fields are broken down in UTC and the zone is only appended, not applied, so it has to be
  // one that means UTC. 1704457800 with ".000Z" comes out as "2024-01-05T12:30:00.000Z", its
  // quotes included.
  const time_t at = static_cast<time_t>(seconds);
  tm fields{};
  gmtime_r(&at, &fields);
  char text[32];
  strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &fields);
  return '"' + std::string(text) + zone + '"';
}

// `"name": value,` when the value is known; a field the engine left out otherwise.
std::string Member(const std::string& name, const std::optional<std::string>& value) {
  // The value goes in as raw JSON, so a string has to arrive already quoted, as IsoTime returns
  // it. The comma comes with the member, so an entry needs a field that is always written after
  // its last Member, or it would end in a comma.
  return value ? '"' + name + "\":" + *value + "," : std::string();
}

// Plus turns replies into posts where the opening post counts too: 7 replies are written as 8. An
// unknown count stays unknown.
std::optional<std::string> Count(const std::optional<int64_t>& count, int64_t plus = 0) {
  if (!count) return std::nullopt;
  return std::to_string(*count + plus);
}

std::optional<std::string> Time(const std::optional<int64_t>& seconds, const std::string& zone) {
  if (!seconds) return std::nullopt;
  return IsoTime(*seconds, zone);
}

std::string Flag(bool set) {
  return set ? "true" : "false";
}

std::string Title(const ListedTopic& topic) {
  return "\"title\":\"Topic " + std::to_string(topic.id) + "\",";
}

std::string Discourse(const ListedTopic& t) {
  // Replies go out in two units: 1234 of them give a posts_count of 1235 and a reply_count of
  // 1234.
  return "{\"id\":" + std::to_string(t.id) + "," + Title(t) +
         Member("posts_count", Count(t.replies, 1)) + Member("reply_count", Count(t.replies)) +
         Member("bumped_at", Time(t.lastActivity, ".000Z")) + "\"pinned\":" + Flag(t.pinned) +
         ",\"pinned_globally\":" + Flag(t.pinned) + "}";
}

std::string Flarum(const ListedTopic& t) {
  return "{\"type\":\"discussions\",\"id\":\"" + std::to_string(t.id) + "\",\"attributes\":{" +
         Title(t) + Member("commentCount", Count(t.replies, 1)) +
         Member("lastPostedAt", Time(t.lastActivity, "+00:00")) + "\"isSticky\":" + Flag(t.pinned) +
         "},\"relationships\":{\"user\":{\"data\":{\"type\":\"users\",\"id\":\"1\"}}}}";
}

// As current NodeBB writes it (the whole-number fields of its src/topics/data.js): numbers where
// 1.4 wrote strings, and the pinned mark as 0 or 1.
std::string NodeBB(const ListedTopic& t) {
  // The time goes out in milliseconds, 1704457800 as 1704457800000. The user's postcount of 7 is
  // not the topic's, so a reader has to tell the two apart by where they stand.
  return "{\"tid\":" + std::to_string(t.id) + ",\"cid\":1,\"uid\":1," + Title(t) +
         Member("postcount", Count(t.replies, 1)) +
         Member("lastposttime", t.lastActivity ? Count(*t.lastActivity * 1000) : std::nullopt) +
         "\"pinned\":" + (t.pinned ? "1" : "0") + ",\"user\":{\"uid\":1,\"postcount\":7}}";
}

std::string Vanilla(const ListedTopic& t) {
  return "{\"discussionID\":" + std::to_string(t.id) + ",\"name\":\"Topic " + std::to_string(t.id) +
         "\"," + Member("countComments", Count(t.replies)) +
         Member("dateLastComment", Time(t.lastActivity, "+00:00")) +
         "\"pinned\":" + Flag(t.pinned) + ",\"pinLocation\":" + (t.pinned ? "\"recent\"" : "null") +
         ",\"insertUser\":{\"userID\":1,\"name\":\"admin\"}}";
}

std::string Misago(const ListedTopic& t) {
  return "{\"id\":" + std::to_string(t.id) + "," + Title(t) + Member("replies", Count(t.replies)) +
         Member("last_post_on", Time(t.lastActivity, ".000000Z")) +
         "\"weight\":" + (t.pinned ? "2" : "0") + ",\"starter\":{\"id\":1,\"avatars\":[]}}";
}

std::string Lemmy(const ListedTopic& t) {
  return "{\"post\":{\"id\":" + std::to_string(t.id) + ",\"name\":\"Topic " + std::to_string(t.id) +
         "\",\"featured_community\":false,\"featured_local\":" + Flag(t.pinned) +
         "},\"creator\":{\"id\":5},\"counts\":{\"post_id\":" + std::to_string(t.id) + "," +
         Member("comments", Count(t.replies)) +
         Member("newest_comment_time", Time(t.lastActivity, ".000000Z")) + "\"score\":1}}";
}

// One engine's page is before, the entries joined by commas, then after; an entry adds no comma
// around itself.
struct Layout {
  std::string (*entry)(const ListedTopic&);
  std::string before, after;  // around the entries
};

const std::map<std::string, Layout>& Layouts() {
  // Built on the first call and kept, so iterators from two calls belong to the same map and can
  // be compared.
  static const std::map<std::string, Layout> layouts{
      {"discourse",
       {Discourse,
        R"({"users":[{"id":1,"username":"admin"}],"topic_list":{"per_page":30,"topics":[)", "]}}"}},
      {"flarum", {Flarum, R"({"links":{},"data":[)", R"(],"included":[]})"}},
      {"nodebb", {NodeBB, R"({"nextStart":20,"topics":[)", R"(],"set":"topics:recent"})"}},
      {"vanilla", {Vanilla, "[", "]"}},
      {"misago", {Misago, R"({"results":[)", R"(],"page":1,"pages":1,"next":null})"}},
      {"lemmy", {Lemmy, R"({"posts":[)", R"(],"next_page":"Pa46c"})"}},
  };
  return layouts;
}

}  // namespace

std::string JsonListingBody(const std::string& engine, const std::vector<ListedTopic>& topics) {
  const auto layout = Layouts().find(engine);
  // An empty string says the engine has no JSON listing, which is how ListingBody knows to write
  // RSS. A page without topics differs from it, as it still has its frame, such as "[]" for
  // vanilla.
  if (layout == Layouts().end()) return {};
  std::string body = layout->second.before;
  for (size_t i = 0; i < topics.size(); ++i) {
    if (i > 0) body += ',';
    body += layout->second.entry(topics[i]);
  }
  return body + layout->second.after;
}
