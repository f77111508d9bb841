/*
 * Joins settings text into request and forum addresses, works out the reply number a forum page
 * starts at, and turns answer bodies into values. The functions keep no state; both start
 * functions share one rule for rounding a reply count down to its page.
 */
#include "listener/checker_request.h"

#include "text/fixed_text.h"
#include "text/whole_number.h"

namespace {

constexpr int32_t kRepliesPerPage = 30;

// Integer division drops the remainder: 65 gives 60, and 60 stays 60. A count of -1 divides to 0,
// so it yields 0 rather than a negative start.
int32_t FirstOfPage(int32_t reply) {
  return reply / kRepliesPerPage * kRepliesPerPage;
}

void AppendPair(std::string& address, const std::string& name, const std::string& value) {
  address += '&';
  address += name;
  address += '=';
  address += value;
}

}  // namespace

std::string BuildCheckerRequest(const SSetupData& setup, uint32_t postId,
                                CheckerQuestion question) {
  std::string address = FieldText(setup.checkerUrl);
  address += '?';
  address += FieldText(setup.checkerPostVar);
  address += '=';
  // The checker has always received the id as a signed number.
  address += std::to_string(static_cast<int32_t>(postId));
  address += '&';
  address +=
      question == CheckerQuestion::kTitle ? FieldText(setup.nameKey) : FieldText(setup.repliesKey);
  return address;
}

std::string BuildResolveRequest(const SSetupData& setup, std::string_view address) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string request = FieldText(setup.checkerUrl) + "?address=";
  for (const char c : address) {
    // Where char is signed, a byte such as 0xD0 would shift to a negative index into kHex; through
    // the cast it becomes %D0.
    const auto byte = static_cast<unsigned char>(c);
    // Not isalnum: in a single-byte locale it takes letters above 127 too.
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                            (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      request += c;
    } else {
      request += '%';
      request += kHex[byte >> 4];
      request += kHex[byte & 15];
    }
  }
  return request;
}

std::string BuildTopicAddress(const SSetupData& setup, const SPostInfo& post, int32_t start) {
  std::string address = FieldText(setup.forumUrl) + '?' + FieldText(setup.extraVars);
  AppendPair(address, FieldText(setup.topicVar), std::to_string(+post.postId));
  const std::string forumVar = FieldText(setup.forumVar);
  // An empty variable name in the settings leaves its pair out; the session pair also needs a
  // non-empty session in the post.
  if (!forumVar.empty()) AppendPair(address, forumVar, std::to_string(+post.forumId));
  const std::string startVar = FieldText(setup.startVar);
  if (!startVar.empty()) AppendPair(address, startVar, std::to_string(start));
  const std::string sessionVar = FieldText(setup.sessionVar);
  const std::string session = FieldText(post.session);
  if (!sessionVar.empty() && !session.empty()) AppendPair(address, sessionVar, session);
  return address;
}

int32_t StartAfterEvent(const SPostInfo& post, bool increase) {
  return increase ? post.lastViewed : FirstOfPage(post.replies);
}

std::optional<int32_t> StartFromList(const SPostInfo& post) {
  // Tested first, as the rounding below would turn -1 into 0 and open a page.
  if (post.replies == -1) return std::nullopt;
  // With 65 replies, 42 seen opens at 42, while 65 seen opens at 60, the start of the last page.
  if (post.lastViewed < post.replies) return +post.lastViewed;
  return FirstOfPage(post.replies);
}

std::optional<std::string> ReadTitleAnswer(std::string_view body) {
  // Tested before trimming: a body of blanks alone gives an empty title, not none.
  if (body.empty()) return std::nullopt;
  return std::string(TrimBlanks(body).substr(0, sizeof(SPostInfo::name) - 1));
}

int32_t ReadCountAnswer(std::string_view body) {
  return ReadWholeNumber(body).value_or(-1);
}
