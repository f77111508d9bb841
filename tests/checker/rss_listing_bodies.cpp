// The listings that are RSS feeds, written as the engines write them (fixtures/README.md names
// where each shape comes from), for fakes of the engines.
#include <cinttypes>
#include <cstdio>

#include "checker/listing_bodies.h"

namespace {

// A time as PHP's date() writes it in a feed ("Fri, 05 Jan 2024 12:30:00 +0000"), the zone as
// given.
std::string RfcDate(int64_t seconds, const char* zone) {
  static const char* const kDays[] = {"Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const int64_t days = (seconds >= 0 ? seconds : seconds - 86399) / 86400;
  const int64_t time = seconds - days * 86400;
  // The civil date of a day count, in 400-year eras starting on 1 March.
  const int64_t shifted = days + 719468;
  const int64_t era = (shifted >= 0 ? shifted : shifted - 146096) / 146097;
  const int64_t ofEra = shifted - era * 146097;
  const int64_t yearOfEra = (ofEra - ofEra / 1460 + ofEra / 36524 - ofEra / 146096) / 365;
  const int64_t ofYear = ofEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const int64_t monthFromMarch = (5 * ofYear + 2) / 153;
  const int64_t day = ofYear - (153 * monthFromMarch + 2) / 5 + 1;
  const int64_t month = monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9;
  const int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  char text[64];
  std::snprintf(text, sizeof text,
                "%s, %02" PRId64 " %s %04" PRId64 " %02" PRId64 ":%02" PRId64 ":%02" PRId64 " %s",
                kDays[((days % 7) + 7) % 7], day, kMonths[month - 1], year, time / 3600,
                time / 60 % 60, time % 60, zone);
  return text;
}

std::string Feed(const std::string& namespaces, const std::string& items) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rss version=\"2.0\"" + namespaces +
         ">\n  <channel>\n    <title>Example Forums</title>\n"
         "    <link>https://forum.example.org/</link>\n" +
         items + "  </channel>\n</rss>\n";
}

// XenForo's feed of threads: the id as the guid, the last post as pubDate, the reply count as
// slash:comments (left out for a topic whose count is not given, which XenForo never does).
std::string XenforoFeed(const std::vector<ListedTopic>& topics) {
  std::string items;
  for (const ListedTopic& topic : topics) {
    const std::string id = std::to_string(topic.id);
    items += "    <item>\n      <title>Thread " + id + "</title>\n";
    if (topic.lastActivity) {
      items += "      <pubDate>" + RfcDate(*topic.lastActivity, "+0000") + "</pubDate>\n";
    }
    items += "      <link>https://forum.example.org/threads/thread-" + id + "." + id +
             "/</link>\n      <guid isPermaLink=\"false\">" + id +
             "</guid>\n      <dc:creator>Guest</dc:creator>\n";
    if (topic.replies) {
      items += "      <slash:comments>" + std::to_string(*topic.replies) + "</slash:comments>\n";
    }
    items += "    </item>\n";
  }
  return Feed(
      " xmlns:atom=\"http://www.w3.org/2005/Atom\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\""
      " xmlns:slash=\"http://purl.org/rss/1.0/modules/slash/\"",
      items);
}

// SMF's feed of recent posts: one post a topic, newest message first; it tells no counts.
std::string SmfFeed(const std::vector<ListedTopic>& topics) {
  std::string items;
  size_t newest = 100 + topics.size();
  for (const ListedTopic& topic : topics) {
    const std::string id = std::to_string(topic.id);
    const std::string message = std::to_string(newest--);
    items += "    <item>\n      <title><![CDATA[Re: Topic " + id + "]]></title>\n" +
             "      <link>https://forum.example.org/index.php?topic=" + id + ".msg" + message +
             "#msg" + message + "</link>\n" +
             "      <comments>https://forum.example.org/index.php?action=post;topic=" + id +
             ".0</comments>\n";
    if (topic.lastActivity) {
      items += "      <pubDate>" + RfcDate(*topic.lastActivity, "GMT") + "</pubDate>\n";
    }
    items += "      <guid isPermaLink=\"false\">tag:forum.example.org,2024-01-05:msg=" + message +
             "</guid>\n    </item>\n";
  }
  return Feed(" xml:lang=\"en-US\" xmlns:atom=\"http://www.w3.org/2005/Atom\"", items);
}

}  // namespace

std::string RssListingBody(const std::string& engine, const std::vector<ListedTopic>& topics) {
  if (engine == "xenforo") return XenforoFeed(topics);
  if (engine == "smf") return SmfFeed(topics);
  return "";
}
