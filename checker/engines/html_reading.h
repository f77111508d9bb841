#pragma once
// Reading HTML with a real parser (gumbo): the text of an escaped title, and what a phpBB page
// says. Pages nested or crowded beyond any forum's are not parsed, so that no page can cost more
// than a little time and memory.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "checker/engines/json_reading.h"

// The text `html` shows: entities decoded, markup left out. None for markup nested or crowded
// too much to be a title.
std::optional<std::string> HtmlText(std::string_view html);

struct PhpbbPage {
  bool phpbb = false;  // phpBB's own markup: <body id="phpbb">
  // The topic, from h2.topic-title > a and the first div.pagination's text before its links.
  std::optional<std::string> titleUtf8;
  std::optional<std::string> postsText;
  bool message = false;  // phpBB's message box (div#message): "The requested topic does not exist."
  bool loginForm = false;  // phpBB's login form (form#login): the forum is hidden from guests
};

// None for a page nested or crowded too much to be a forum's page. `utf8` is the page's text.
std::optional<PhpbbPage> ReadPhpbbPage(std::string_view utf8);

struct MybbPage {
  std::optional<std::string> titleUtf8;  // the page's <title>: a thread's subject
  bool posts = false;                    // the thread's posts (div#posts)
  // The text of each post's link to itself ("#12", "#1,234"), in order; links in the posts'
  // messages (div.post_body) are the writers' own.
  std::vector<std::string> postNumbers;
  std::string text;  // the page's text, when it shows no posts
};

// None for a page nested or crowded too much to be a forum's page. `utf8` is the page's text.
std::optional<MybbPage> ReadMybbPage(std::string_view utf8);

struct SmfPage {
  std::optional<std::string> titleUtf8;  // span#top_subject
  // Each message's span.page_number: empty for the opening post, else "#N" for reply N.
  std::vector<std::string> messageNumbers;
  bool loginForm = false;   // form#frmLogin: a guest turned away
  bool fatalError = false;  // div#fatal_error: SMF's error page
};

// None for a page nested or crowded too much to be a forum's page. `utf8` is the page's text.
std::optional<SmfPage> ReadSmfPage(std::string_view utf8);

// A page's schema.org data: the text of each JSON-LD block (<script type="application/ld+json">),
// and its microdata items told to `items` as JSON objects would be: "@type" from itemtype, each
// itemprop a member, a nested item an object. False for a page beyond the parser's bounds.
bool ReadSchemaData(std::string_view utf8, std::vector<std::string>& jsonLd, JsonEvents& items);

// The value of `attribute` on the first element named `tag` that has it: <html id="XF">. None
// when no such element has it, or for a page beyond the parser's bounds.
std::optional<std::string> FirstAttribute(std::string_view utf8, std::string_view tag,
                                          const char* attribute);

// The charset a page declares in a <meta> near its start, lowercased; empty when none.
std::string DeclaredCharset(std::string_view html);
