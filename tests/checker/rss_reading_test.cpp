// The engines whose guest listing is an RSS feed: feeds read within bounds, the dates they write,
// and each engine's feed (fixtures/README.md names the sources of its shape) read into topics.
#include "checker/engines/reading/rss_reading.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "checker/engines/engine_list.h"
#include "checker/fake_engine.h"
#include "checker/listing_bodies.h"

namespace {

// Wraps items in the smallest feed these tests need. The slash prefix is declared so that items
// may carry slash:comments. The channel has a link of its own ahead of the items, which must not
// be taken for an item's.
std::string Feed(const std::string& items) {
  return R"(<?xml version="1.0" encoding="utf-8"?>)"
         "\n<rss version=\"2.0\" xmlns:slash=\"http://purl.org/rss/1.0/modules/slash/\">"
         "<channel><title>Forum</title><link>https://forum.example.org/</link>" +
         items + "</channel></rss>";
}

// The link goes in unescaped, so a case can put references, CDATA sections or markup inside it.
std::string Item(const std::string& link) {
  return "<item><title>A topic</title><link>" + link + "</link></item>";
}

std::string Repeated(const std::string& text, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += text;
  return out;
}

// Each item's link, or none for a body that does not read as a feed.
using ReadLinks = std::optional<std::vector<std::string>>;

// Keeps two outcomes apart: nullopt for a body that is not a feed, and an empty list for a feed
// without items. Cases that expect one must not be satisfied by the other.
ReadLinks Links(const std::string& body) {
  const auto items = ReadRssItems(body, 200);
  if (!items) return std::nullopt;
  std::vector<std::string> links;
  for (const RssItem& item : *items) links.push_back(item.link);
  return links;
}

// The first item carries each element the test looks at, and the second has a link alone, so one
// feed shows both how values are picked out and what a missing element gives.
TEST(ReadRssItems, ReadsWhatTheListingsNeedOfEachItem) {
  const auto items = ReadRssItems(
      Feed(
          "<item><title>Q&amp;A</title><pubDate>\n  Fri, 05 Jan 2024 12:30:00 +0000\n</pubDate>"
          "<link>https://forum.example.org/threads/q-a.45/</link>"
          "<guid isPermaLink=\"false\">45</guid><comments>https://forum.example.org/c/45</comments>"
          "<slash:comments>12</slash:comments></item>"
          "<item><link>https://forum.example.org/threads/77/</link></item>"),
      200);
  ASSERT_TRUE(items);
  ASSERT_EQ(items->size(), 2u);
  EXPECT_EQ((*items)[0].link, "https://forum.example.org/threads/q-a.45/");
  EXPECT_EQ((*items)[0].guid, "45");
  // The feed writes this date between line breaks and spaces; the expected text has them trimmed
  // at both ends.
  EXPECT_EQ((*items)[0].pubDate, "Fri, 05 Jan 2024 12:30:00 +0000");
  EXPECT_EQ((*items)[0].comments, "12");  // slash:comments, not the comments page
  EXPECT_EQ((*items)[1].link, "https://forum.example.org/threads/77/");
  // An element the item lacks reads as an empty string and does not make the item or the feed
  // fail.
  EXPECT_EQ((*items)[1].guid, "");
  EXPECT_EQ((*items)[1].comments, "");
}

// Each row gives the text as written inside a link and the text it must read as. Decimal and
// hexadecimal references mix with plain text: &#49; is 1, &#x32; is 2, and the 3 after them makes
// 123. Inside CDATA, & and < stand for themselves. Numbers that are no XML character, such as 0,
// the surrogate D800 or 110000, which is past the last code point 10FFFF, stay as written.
// Comments, processing instructions and the text of child elements drop out of the value.
TEST(ReadRssItems, ResolvesReferencesAndCdataSections) {
  const struct {
    std::string written;
    std::string read;
  } cases[] = {
      {"https://f.org/index.php?topic=12.0&amp;x=1", "https://f.org/index.php?topic=12.0&x=1"},
      {"https://f.org/threads/&#49;&#x32;3/", "https://f.org/threads/123/"},
      {"<![CDATA[https://f.org/threads/a.5/?a=1&b=<2>]]>", "https://f.org/threads/a.5/?a=1&b=<2>"},
      // SMF writes text with references as CDATA sections around them.
      {"<![CDATA[Q]]>&amp;<![CDATA[A]]>", "Q&A"},
      {"&#x444;&#1099;&#x1F600;", "фы\xF0\x9F\x98\x80"},
      // References XML does not define stay as written: a feed's &nbsp; is not ours to guess.
      {"a&nbsp;b &amp c &#0; &#xD800; &#x110000; &", "a&nbsp;b &amp c &#0; &#xD800; &#x110000; &"},
      {"  \n <!-- said -->x<?pi here?>y\t", "xy"},
      {"<a>ignored</a>kept", "kept"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Links(Feed(Item(c.written))), ReadLinks({c.read})) << c.written;
  }
}

// The rows fall in three groups. Bodies whose root is not rss, or that have no channel, are
// refused, even when an rss element sits inside an HTML page. Markup broken before the root ends
// is refused as a whole, with no partial list. What follows the closed root does not matter, so
// trailing text or a second root changes nothing.
TEST(ReadRssItems, TakesOnlyAnRssFeedRead) {
  // Two rows cut this text. Dropping the last 8 characters, "l></rss>", ends it inside the
  // channel's end tag. Cutting 3 characters into the first "<link>" ends it at "<li" of the
  // channel's own link, before the item begins.
  const std::string feed = Feed(Item("https://f.org/t/1"));
  const ReadLinks one = std::vector<std::string>{"https://f.org/t/1"};
  const struct {
    std::string name;
    std::string body;
    ReadLinks links;
  } cases[] = {
      {"the feed", feed, one},
      {"a byte order mark, a doctype and comments before it",
       "\xEF\xBB\xBF<?xml version=\"1.0\"?><!-- x --><!DOCTYPE rss [<!ENTITY e \"x\">]>" + feed,
       one},
      {"empty channel", Feed(""), std::vector<std::string>{}},
      {"items outside the channel",
       "<rss><channel></channel><item><link>https://f.org/t/1</link></item></rss>",
       std::vector<std::string>{}},
      {"no channel", "<rss version=\"2.0\"></rss>", std::nullopt},
      {"nothing", "", std::nullopt},
      {"JSON", R"({"topics": [{"id": 1}]})", std::nullopt},
      {"text", "Service Unavailable", std::nullopt},
      {"an HTML page",
       "<!DOCTYPE html><html><head><title>Forum</title></head><body><rss><channel>" +
           Item("https://f.org/t/1") + "</channel></rss></body></html>",
       std::nullopt},
      {"an Atom feed",
       R"(<?xml version="1.0"?><feed xmlns="http://www.w3.org/2005/Atom"><entry>)"
       R"(<link href="https://f.org/t/1"/></entry></feed>)",
       std::nullopt},
      {"RSS 1.0",
       R"(<rdf:RDF><channel></channel><item><link>https://f.org/t/1</link></item>)"
       "</rdf:RDF>",
       std::nullopt},
      {"cut short", feed.substr(0, feed.size() - 8), std::nullopt},
      {"cut inside a tag", feed.substr(0, feed.find("<link>") + 3), std::nullopt},
      {"an end tag that closes nothing open", Feed("</item>"), std::nullopt},
      {"crossed elements", Feed("<item><link>x</item></link>"), std::nullopt},
      {"text after the root", feed + "more", one},
      {"two roots", "<rss><channel></channel></rss><rss></rss>", std::vector<std::string>{}},
      {"an unclosed CDATA section", Feed("<item><link><![CDATA[x</link></item>"), std::nullopt},
      {"an attribute without quotes", Feed("<item><link a=b>x</link></item>"), std::nullopt},
      {"an unclosed comment", Feed("<!-- x"), std::nullopt},
      {"markup in text", Feed("<item><link>a < b</link></item>"), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(Links(c.body), c.links) << c.name;
}

// The limit is checked twice: on a whole feed of 5,000 items, where the 200th must be the last one
// returned, and on the same feed with its end cut off.
TEST(ReadRssItems, StopsAtTheItemsAsked) {
  std::string items;
  for (int i = 1; i <= 5000; ++i) items += Item("https://f.org/t/" + std::to_string(i));
  const auto read = ReadRssItems(Feed(items), 200);
  ASSERT_TRUE(read);
  ASSERT_EQ(read->size(), 200u);
  EXPECT_EQ(read->back().link, "https://f.org/t/200");
  // What comes after the items asked is left unread, broken or not.
  const auto cut = ReadRssItems(Feed(items).substr(0, 200000), 200);
  // An item here takes 65 to 68 characters, so the first 200 end near 13,300 and 5,000 need more
  // than 325,000. The cut at 200,000 thus leaves the wanted items whole but loses the closing
  // tags, and a reader that went on to the end would refuse the feed.
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->size(), 200u);
}

// The filler elements sit in an x beside the link, so the link itself is good in each case and
// depth alone decides the result.
TEST(ReadRssItems, RefusesNestingBeyondAnyFeeds) {
  const auto nested = [](size_t depth) {
    return Feed("<item><link>https://f.org/t/1</link><x>" + Repeated("<a>", depth) +
                Repeated("</a>", depth) + "</x></item>");
  };
  // With rss, channel, item and x around them, 50 fillers make 54 open elements and 100 make 104.
  // The limit may lie anywhere between; moving it outside that range breaks one of these two
  // lines.
  EXPECT_EQ(Links(nested(50)), ReadLinks({"https://f.org/t/1"}));
  EXPECT_EQ(Links(nested(100)), std::nullopt);
  // Never closed, so only the bound ends it early.
  EXPECT_EQ(Links(Feed("<item>" + Repeated("<a>", 1000000))), std::nullopt);
}

// The accepted rows set how lenient the reader is: case, outer blanks, a missing weekday, missing
// seconds and a one-digit day are fine. A weekday must be a known short name followed by a comma,
// but need not match the date. A zone is required, either as four signed digits or as one of the
// known names, with nothing after it. Days are checked against the month, so 29 February passes in
// 2000 and 2024 but not in 2023 or 2100.
TEST(RfcDateSeconds, ReadsTheFormsFeedsWrite) {
  const struct {
    std::string text;
    // The zone's offset is subtracted from the written time: 17:30 at +0500 is 12:30 UTC, and
    // 05:00 PST, eight hours behind, is 13:00 UTC. Second 60 counts on into the next minute, so
    // 23:59:60 on 31 December 2023 equals midnight, 1704067200. Times before 1970 are negative, so
    // -1 is a valid result and failure has to be nullopt.
    std::optional<int64_t> seconds;
  } cases[] = {
      {"Fri, 05 Jan 2024 12:30:00 +0000", 1704457800},  // PHP's DATE_RSS
      {"Fri, 05 Jan 2024 12:30:00 GMT", 1704457800},    // SMF's gmdate
      {"Fri, 05 Jan 2024 12:30:00 UT", 1704457800},
      {"Fri, 05 Jan 2024 12:30:00 UTC", 1704457800},
      {"Fri, 05 Jan 2024 12:30:00 Z", 1704457800},
      {"05 Jan 2024 12:30:00 +0000", 1704457800},
      {"Fri,05 Jan 2024 12:30:00 +0000", 1704457800},
      {"  fri, 5 JAN 2024 12:30 gmt\n", 1704457800},
      {"Tue, 05 Jan 2024 12:30:00 +0000", 1704457800},  // a wrong day's name still dates
      {"Fri, 05 Jan 2024 17:30:00 +0500", 1704457800},
      {"Sat, 01 Jan 2000 00:00:00 +0530", 946665000},
      {"Thu, 29 Feb 2024 08:00:00 -0500", 1709211600},
      {"Thu, 29 Feb 2024 08:00:00 EST", 1709211600},
      {"Thu, 29 Feb 2024 09:00:00 EDT", 1709211600},
      {"Thu, 29 Feb 2024 07:00:00 CST", 1709211600},
      {"Thu, 29 Feb 2024 06:00:00 MST", 1709211600},
      {"Thu, 29 Feb 2024 05:00:00 PST", 1709211600},
      {"Thu, 29 Feb 2024 06:00:00 PDT", 1709211600},
      {"Tue, 1 Mar 2022 10:00 PST", 1646157600},
      {"Sun, 31 Dec 2023 23:59:60 UT", 1704067200},  // a leap second
      {"Wed, 31 Dec 1969 23:59:59 GMT", -1},
      {"01 Jan 70 00:00:00 GMT", 0},  // two-digit years as RFC 2822 reads them
      {"01 Jan 49 00:00:00 GMT", 2493072000},
      {"Fri, 31 Dec 9999 23:59:59 +0000", 253402300799},
      {"", std::nullopt},
      {"2024-01-05T12:30:00Z", std::nullopt},
      {"Fri, 05 Jan 2024 12:30:00", std::nullopt},
      {"Fri, 05 Jan 2024 12:30:00 CEST", std::nullopt},
      {"Fri, 05 Jan 2024 12:30:00 A", std::nullopt},
      {"Fri, 05 Jan 2024 12:30:00 +000", std::nullopt},
      {"Fri, 05 Jan 2024 12:30:00 +0060", std::nullopt},
      {"Fri, 05 Jan 2024 12:30:00 GMT+1", std::nullopt},
      {"Fri, 05 Jan 2024 12:30:00 +0000 (UTC)", std::nullopt},
      {"Fri 05 Jan 2024 12:30:00 +0000", std::nullopt},
      {"Fry, 05 Jan 2024 12:30:00 +0000", std::nullopt},
      {"Fri, 05 January 2024 12:30:00 +0000", std::nullopt},
      {"Fri, 05 Jun. 2024 12:30:00 +0000", std::nullopt},
      {"Fri, 005 Jan 2024 12:30:00 +0000", std::nullopt},
      {"Fri, 05 Jan 202 12:30:00 +0000", std::nullopt},
      {"Fri, 05 Jan 20245 12:30:00 +0000", std::nullopt},
      {"Fri, 05 Jan 2024 2:30:00 +0000", std::nullopt},
      {"Fri, 05 Jan 2024 24:00:00 +0000", std::nullopt},
      {"Fri, 05 Jan 2024 12:60:00 +0000", std::nullopt},
      {"Fri, 05 Jan 2024 12:30:61 +0000", std::nullopt},
      {"Fri, 05 Jan 2024 12:30:0 +0000", std::nullopt},
      {"Fri, 00 Jan 2024 12:30:00 +0000", std::nullopt},
      {"Fri, 32 Jan 2024 12:30:00 +0000", std::nullopt},
      {"Thu, 29 Feb 2023 12:30:00 +0000", std::nullopt},
      {"Tue, 29 Feb 2000 12:30:00 +0000", 951827400},
      {"Mon, 29 Feb 2100 12:30:00 +0000", std::nullopt},
      {"Fri, 31 Apr 2024 12:30:00 +0000", std::nullopt},
      {"Fri, 05 Jan 2024 12:30:00 +0000 x", std::nullopt},
      {"Fri, 05 Jan 2024 12:30:00+0000", std::nullopt},
      {"1704457800", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(RfcDateSeconds(c.text), c.seconds) << c.text;
}

TEST(AddressPath, KeepsThePathAndQueryOfAnAddress) {
  const struct {
    std::string address;
    std::string path;
  } cases[] = {
      {"https://threads.example.org/threads/a.5/", "/threads/a.5/"},
      {"http://127.0.0.1:8080/index.php?topic=12.msg340#msg340",
       "/index.php?topic=12.msg340#msg340"},
      {"https://f.org?topic=1", "?topic=1"},
      {"https://f.org", ""},
      {"/threads/a.5/", "/threads/a.5/"},
      {"/go?to=https://f.org/threads/a.5/", "/go?to=https://f.org/threads/a.5/"},
      {"123", "123"},
  };
  for (const auto& c : cases) EXPECT_EQ(AddressPath(c.address), c.path) << c.address;
}

// A listed topic as "id replies lastActivity", "-" for what the listing does not tell, and
// "pinned" when it is; "none" for a listing that does not read.
std::vector<std::string> Told(const std::optional<std::vector<ListedTopic>>& topics) {
  // A listing that does not read gives one "none" entry, while a readable listing without topics
  // gives an empty vector.
  if (!topics) return {"none"};
  std::vector<std::string> told;
  for (const ListedTopic& topic : *topics) {
    // Keeps a told zero apart from an untold value: a thread with no replies shows "0", one whose
    // count is missing shows "-".
    const auto number = [](const std::optional<int64_t>& value) {
      return value ? std::to_string(*value) : std::string("-");
    };
    told.push_back(std::to_string(topic.id) + " " + number(topic.replies) + " " +
                   number(topic.lastActivity) + (topic.pinned ? " pinned" : ""));
  }
  return told;
}

// Runs a body through the engine's own listing reader and renders the result with Told, so the
// tests below compare plain strings in listing order. The engine must be one that EngineByName
// knows, since its result is dereferenced at once.
std::vector<std::string> ListingOf(const std::string& engine, const std::string& body) {
  EngineReply reply;
  reply.status = 200;
  reply.body = body;
  // Every body is presented as a successful RSS reply, even the HTML and JSON fixtures, so a
  // refusal in these tests has to come from the body.
  reply.contentType = "application/rss+xml; charset=utf-8";
  return Told(EngineByName(engine)->readListing(reply));
}

// Expected topics are in the order of the feed. In "123 1234 1704457800" the thread is 123, with
// 1234 replies and its last activity at that time. The smf rows have "-" for replies because that
// feed carries no counts.
TEST(RssListings, EachEngineReadsItsOwnFeed) {
  const struct {
    std::string engine;
    std::vector<std::string> topics;
  } cases[] = {
      {"xenforo", {"123 1234 1704457800", "45 0 1704452533", "77 7 1704412799", "5 0 1704067200"}},
      // Topic 12's older post is told where its newest one is.
      {"smf", {"12 - 1704457800", "9 - 1704452533", "3 - 1704067200"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ListingOf(c.engine, Fixture(c.engine + "-listing.rss")), c.topics) << c.engine;
  }
}

// The site's address has a path, so the expected addresses also show that "/community" is kept in
// front of each engine's own part.
TEST(RssListings, AskForOnePageOfTheFeed) {
  const ForumSite site{"https://forum.example.org/community"};
  const struct {
    std::string engine;
    std::string first;
  } cases[] = {
      {"xenforo", "https://forum.example.org/community/forums/-/index.rss"},
      {"smf",
       "https://forum.example.org/community/index.php?action=.xml;sa=recent;type=rss2;limit=50"},
  };
  for (const auto& c : cases) {
    const ForumEngine* engine = EngineByName(c.engine);
    EXPECT_EQ(engine->listingUrl(site, 0), c.first);
    // Pages count from 0, and an empty address for page 1 says there is no further page to fetch.
    EXPECT_EQ(engine->listingUrl(site, 1), "") << c.engine;
    EXPECT_FALSE(engine->listing.empty()) << c.engine;
  }
}

// For xenforo the id comes from the guid or a thread's link, and repeated threads stay repeated.
// For smf it comes from the link, and items of one topic merge into a single entry at the place of
// the first, with the newest readable time. With either engine an item without a usable id is
// skipped while the rest still read, and a date or count that does not parse becomes "-" without
// losing the topic.
TEST(RssListings, ReadEachItemAsItsEngineWritesIt) {
  const std::string date = "<pubDate>Fri, 05 Jan 2024 12:30:00 +0000</pubDate>";
  // One hour after `date`: 1704457800 + 3600 = 1704461400, the time the merged smf topic must show
  // though its item comes second.
  const std::string later = "<pubDate>Fri, 05 Jan 2024 13:30:00 GMT</pubDate>";
  const struct {
    std::string name;
    std::string engine;
    std::string items;
    std::vector<std::string> topics;
  } cases[] = {
      {"XenForo 1: the link as the guid",
       "xenforo",
       "<item>" + date +
           "<link>https://f.org/threads/title.123/</link>"
           "<guid>https://f.org/threads/title.123/</guid><slash:comments>3</slash:comments></item>",
       {"123 3 1704457800"}},
      {"addresses without friendly URLs",
       "xenforo",
       "<item><link>https://f.org/index.php?threads/title.123/</link></item>",
       {"123 - -"}},
      {"the guid alone",
       "xenforo",
       "<item><guid isPermaLink=\"false\">77</guid></item>",
       {"77 - -"}},
      {"the guid before a link elsewhere",
       "xenforo",
       "<item><link>https://f.org/t/other.9/</link><guid>77</guid></item>",
       {"77 - -"}},
      {"a thread twice",
       "xenforo",
       "<item><guid>5</guid></item><item><guid>6</guid></item><item><guid>5</guid></item>",
       {"5 - -", "6 - -", "5 - -"}},
      {"items without a thread's address",
       "xenforo",
       "<item><title>x</title></item><item><link>https://f.org/members/bob.5/</link></item>"
       "<item><guid>tag:f.org,2024:5</guid></item><item><guid>5x</guid></item>"
       "<item><guid>5</guid></item>",
       {"5 - -"}},
      {"an unreadable date and count",
       "xenforo",
       "<item><guid>5</guid><pubDate>yesterday</pubDate><slash:comments>many</slash:comments>"
       "</item>",
       {"5 - -"}},
      {"queryless addresses",
       "smf",
       "<item>" + date + "<link>https://f.org/index.php/topic,12.msg340.html#msg340</link></item>",
       {"12 - 1704457800"}},
      {"a later item with the newer time",
       "smf",
       "<item>" + date + "<link>https://f.org/index.php?topic=12.msg340#msg340</link></item>" +
           "<item>" + later + "<link>https://f.org/index.php?topic=12.msg339#msg339</link></item>",
       {"12 - 1704461400"}},
      {"a first item without a readable date",
       "smf",
       "<item><link>https://f.org/index.php?topic=12.msg340#msg340</link></item><item>" + date +
           "<link>https://f.org/index.php?topic=12.msg339#msg339</link></item>",
       {"12 - 1704457800"}},
      {"items without a topic's address",
       "smf",
       "<item><title>x</title></item>"
       "<item><link>https://f.org/index.php?board=2.0</link></item>"
       "<item><link>https://f.org/index.php?action=profile;u=5</link>"
       "<guid>https://f.org/index.php?topic=7.0</guid></item>"
       "<item><link>https://f.org/index.php?topic=8.msg1#msg1</link></item>",
       {"8 - -"}},
  };
  for (const auto& c : cases) EXPECT_EQ(ListingOf(c.engine, Feed(c.items)), c.topics) << c.name;
}

// Each engine is given its own error page, the other engine's, a challenge page and a JSON
// listing. They must give "none" and not an empty listing, which would look like a forum without
// topics.
TEST(RssListings, PagesThatAreNotTheFeedDoNotRead) {
  for (const std::string engine : {"xenforo", "smf"}) {
    for (const std::string fixture :
         {"xenforo-error.html", "smf-error.html", "challenge.html", "discourse-1.json"}) {
      EXPECT_EQ(ListingOf(engine, Fixture(fixture)), std::vector<std::string>{"none"})
          << engine << " " << fixture;
    }
  }
}

// Writes topics with the body maker used by the fake engines, reads them with the real reader and
// compares both sides through Told. A change to either the written shape or the reader that the
// other does not follow fails here.
TEST(RssListingBody, ReadsBackAsTheTopicsWritten) {
  const struct {
    std::string engine;
    // The values sit at edges: the largest 32-bit id, untold fields, leap days, and the last
    // second of year 9999. For -1 the writer rounds down to day -1 with 86399 seconds left, which
    // is 23:59:59 on 31 December 1969. The smf rows leave replies out, as that feed could not
    // carry them back, and use each id once, as repeats would merge.
    std::vector<ListedTopic> topics;
  } cases[] = {
      {"xenforo",
       {{123, 1234, 1704457800},
        {45, 0, 1709211600},
        {7, std::nullopt, std::nullopt},
        {8, 3, -1},
        {4294967295u, 5, 253402300799}}},
      {"smf",
       {{12, std::nullopt, 1704457800},
        {9, std::nullopt, 951827400},
        {3, std::nullopt, std::nullopt},
        {1, std::nullopt, 0}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ListingOf(c.engine, RssListingBody(c.engine, c.topics)), Told(c.topics)) << c.engine;
  }
  // An engine without a feed writer gets an empty body, whatever topics are passed.
  EXPECT_EQ(RssListingBody("discourse", cases[0].topics), "");
}

}  // namespace
