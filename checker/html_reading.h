#pragma once
// Reading HTML with a real parser (gumbo): the text of an escaped title, and the facts of a
// phpBB topic page.
#include <optional>
#include <string>
#include <string_view>

// The text `html` shows: entities decoded, markup left out. Empty for markup nested too deeply to
// be a title or a page.
std::string HtmlText(std::string_view html);

struct PhpbbTopic {
  std::string titleUtf8;  // the text of h2.topic-title > a
  std::string postsText;  // the text of the first div.pagination before its links: "5 posts"
};

// None when the page has no topic title link or no pagination, or is nested too deeply to be a
// forum's page.
std::optional<PhpbbTopic> ReadPhpbbTopic(std::string_view html);
