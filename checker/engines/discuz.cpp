// Discuz! X3: the thread through the mobile interface,
// api/mobile/index.php?version=1&module=viewthread&tid={id}. Every value is sent as a string, in
// UTF-8 whatever the board's charset, and the subject as the board stores it, HTML-escaped. Its
// errors are HTTP 200 with a `Message`: "thread_nonexistence" for a thread missing, deleted or
// awaiting moderation, "..._nopermission" (with "//1" when signing in would help) for one the
// guest may not read.
#include "checker/engines/reading/engine_reading.h"
#include "checker/engines/reading/html_reading.h"

namespace {

std::string DataUrl(const ForumSite& site, uint32_t id) {
  return site.forum + "/api/mobile/index.php?version=1&module=viewthread&tid=" + std::to_string(id);
}

TopicState Read(const EngineReply& reply, const AskedTopic&) {
  const auto f = ReadJsonFields(reply.body, {{"Variables", "thread", "subject"},
                                             {"Variables", "thread", "replies"},
                                             {"Message", "messageval"}});
  if (!f) return Failed("engine answer is not JSON");
  if ((*f)[2].kind == JsonKind::kString) return Failed("engine said " + (*f)[2].text);
  if ((*f)[0].kind != JsonKind::kString) return Failed("answer without a thread subject");
  const auto subject = HtmlText((*f)[0].text);
  if (!subject) return Failed("subject nested too deeply to read");
  return FoundReplies(*subject, CountValue((*f)[1]));
}

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

bool SaysGone(const EngineReply& reply) {
  const auto f = ReadJsonFields(reply.body, {{"Message", "messageval"}});
  if (!f || (*f)[0].kind != JsonKind::kString) return false;
  const std::string_view word = std::string_view((*f)[0].text).substr(0, (*f)[0].text.find("//"));
  return word == "thread_nonexistence" || word == "forum_nonexistence" ||
         EndsWith(word, "_nopermission");
}

// The engine finds the post by its number and redirects to its page.
std::string PageUrl(const ForumSite& site, uint32_t id, const std::string&, int64_t post) {
  return site.forum + "/forum.php?mod=redirect&ptid=" + std::to_string(id) +
         "&postno=" + std::to_string(post);
}

bool FrontPageSays(const EngineReply& front) {
  return HoldsAnyCase(front.body, "name=\"generator\" content=\"Discuz! ");
}

// "forum.php?mod=viewthread&tid={id}", "viewthread.php?tid={id}" (before X),
// "forum.php?mod=redirect&ptid={id}", and the rewritten "thread-{id}-{page}-{list page}.html".
std::optional<uint32_t> TopicIdIn(std::string_view path) {
  const size_t rewritten = path.find("/thread-");
  if (rewritten != std::string_view::npos) return LeadingId(path.substr(rewritten + 8));
  const bool thread = path.find("mod=viewthread") != std::string_view::npos ||
                      path.find("viewthread.php") != std::string_view::npos;
  const auto id = QueryValue(path, thread ? "tid" : "ptid");
  return id && (thread || path.find("mod=redirect") != std::string_view::npos) ? LeadingId(*id)
                                                                               : std::nullopt;
}

}  // namespace

extern const ForumEngine kDiscuz{
    .name = "discuz",
    .product = "Discuz!",
    .dataUrl = DataUrl,
    .goneStatuses = {200},
    .saysGone = SaysGone,
    .readTopic = Read,
    .pageUrl = PageUrl,
    .frontPageSays = FrontPageSays,
    .topicIdIn = TopicIdIn,
    .asks =
        "`api/mobile/index.php?module=viewthread&tid={id}`: the mobile interface, which the "
        "board must allow",
    .ids = "`tid` in `forum.php?mod=viewthread&tid={id}`, or `thread-{id}-1-1.html`",
    .click = "`forum.php?mod=redirect&ptid={id}&postno={post}`: the post itself",
};
