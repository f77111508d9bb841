/*
 * Turns an applied change into an event that stands alone, and the event into popup text. EventOf
 * copies what the text needs, so EventText works without the record. Literals are UTF-8 and pass
 * through Win, while the name is joined as it is, being Windows-1251 already.
 */
#include "listener/post_events.h"

#include "listener/checker_request.h"
#include "text/cp1251.h"
#include "text/fixed_text.h"

namespace {

std::string Win(const char* utf8) {
  return Utf8ToCp1251(utf8);
}

}  // namespace

SPostEventInfo EventOf(const SPostInfo& post, uint64_t serial, const SSetupData& setup,
                       const CountChange& change) {
  // The event starts as a removal without an address; a count other than -1 replaces both below.
  // The change must therefore already be applied to the post.
  SPostEventInfo event{FieldText(post.name), {},           kTopicRemoved, serial, post.replies,
                       post.lastViewed,      change.before};
  if (post.replies != -1) {
    event.kind = change.increase ? kNewReply : kRepliesRemoved;
    event.url = BuildTopicAddress(setup, post, StartAfterEvent(post, change.increase));
  }
  return event;
}

std::string EventText(const SPostEventInfo& e) {
  using std::to_string;
  switch (e.kind) {
    case kRepliesRemoved:
      return Win("В сообщении \"") + e.name + Win("\" модером удален(ы) ") +
             to_string(int64_t{e.before} - e.replies) + Win(" ответ(ов) (было ") +
             to_string(e.before) + Win(", стало ") + to_string(e.replies) +
             Win("). Чтобы просмотреть сообщение - левый клик на этом окне. Правый клик "
                 "закроет это окно.");
    case kNewReply:
      return Win("В сообщении \"") + e.name + Win("\" появился новый (") + to_string(e.replies) +
             Win("-й) ответ. Чтобы просмотреть сообщение, начиная с последнего просмотренного "
                 "Вами (") +
             to_string(e.lastViewed) +
             Win("), - левый клик на этом окне. Правый клик закроет "
                 "это окно.");
    case kTopicRemoved:  // the first letter is the Latin C, as the forum's users know it
      return Win("Cообщение \"") + e.name +
             Win("\" удалено на сервере. Правый клик закроет это окно.");
    default:
      return {};
  }
}

std::string CountdownText(int32_t seconds) {
  // The arrows are ASCII, the same bytes in both encodings, so they need no Win.
  if (seconds <= 0) return ">>>>>>>" + Win("Проверка") + ">>>>>>>>";
  return Win("Проверка через ") + std::to_string(seconds) + " c";
}
