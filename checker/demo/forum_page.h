#pragma once
// A topic page of the stand-in forum: the title and one page of 30 posts from the start value,
// with links to the previous and next pages. Post 0 is the opening message, post N reply N.
#include <cstdint>
#include <string>

struct ForumPage {
  std::string titleUtf8;
  int32_t replies = 0;
  int32_t start = 0;
  std::string topicAddress;  // the page's own address without the start pair
  std::string startVar;
};

// UTF-8 HTML; the server converts it to Windows-1251, as the forum serves it.
std::string RenderForumPage(const ForumPage& page);
std::string RenderMissingTopicPage();

std::string EscapeHtml(const std::string& text);
