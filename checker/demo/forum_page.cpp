/*
 * Renders topic pages as UTF-8 HTML strings. The requested start is clamped to 0 or more, one page
 * of posts is listed from there, and links back and forward are added only where there are posts
 * to reach.
 */
#include "checker/demo/forum_page.h"

#include <algorithm>

namespace {

constexpr int32_t kPostsPerPage = 30;

std::string PageLink(const ForumPage& page, int32_t start, const char* caption) {
  const std::string address = page.topicAddress + "&" + page.startVar + "=" + std::to_string(start);
  // The whole address is escaped, so its & separators become &amp; and a quote in a request value
  // cannot end the href.
  return "<a href=\"" + EscapeHtml(address) + "\">" + caption + "</a>\n";
}

// Puts the title in as it is, so the caller must have escaped it.
std::string Head(const std::string& title) {
  return "<!DOCTYPE html>\n<html><head><meta charset=\"windows-1251\"><title>" + title +
         "</title></head>\n<body>\n";
}

}  // namespace

std::string EscapeHtml(const std::string& text) {
  std::string escaped;
  for (const char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

std::string RenderForumPage(const ForumPage& page) {
  // A start of -1 reaches the forum after a topic came back; show the first page then.
  const int32_t first = std::max(page.start, 0);
  // Added in 64 bits, since a start near INT32_MAX would overflow; the minimum with replies fits
  // int32_t again. With 45 replies, start 0 gives posts 0 to 29 and a next link to 30; start 30
  // gives 30 to 45 and no next link.
  const int32_t last = std::min<int64_t>(int64_t{first} + kPostsPerPage - 1, page.replies);
  const std::string title = EscapeHtml(page.titleUtf8);
  std::string html = Head(title) + "<h1>" + title + "</h1>\n<ol class=\"posts\">\n";
  for (int32_t post = first; post <= last; ++post) {
    html += post == 0 ? "<li>Сообщение</li>\n" : "<li>Ответ " + std::to_string(post) + "</li>\n";
  }
  html += "</ol>\n";
  // A start of 10 links back to 0, not to -20.
  if (first > 0) html += PageLink(page, std::max(first - kPostsPerPage, 0), "Назад");
  if (last < page.replies) html += PageLink(page, last + 1, "Вперёд");
  return html + "</body></html>\n";
}

std::string RenderMissingTopicPage() {
  return Head("Тема не найдена") + "<h1>Тема не найдена</h1>\n</body></html>\n";
}
