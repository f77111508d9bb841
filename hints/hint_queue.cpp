/*
 * Spaces popups about 250 ms apart: one requested while the timer is idle appears at once, others
 * wait in order, one released per timeout.
 */
#include "hints/hint_queue.h"

#include <utility>

HintQueue::HintQueue() {
  spacing.setSingleShot(true);
  spacing.setInterval(250);
  connect(&spacing, &QTimer::timeout, this, &HintQueue::ShowNext);
}

void HintQueue::Show(const std::string& url, const std::string& text,
                     std::optional<uint64_t> postSerial, bool clickable, int picture) {
  if (stopped) return;
  pending.push_back({url, text, postSerial, clickable, picture});
  if (!spacing.isActive()) ShowNext();
}

void HintQueue::Stop() {
  // Popups already open stay; only waiting and later ones are dropped.
  stopped = true;
  pending.clear();
  spacing.stop();
}

void HintQueue::ShowNext() {
  // Returning without a restart leaves the timer idle, so the next request shows immediately.
  if (pending.empty()) return;
  const Pending hint = std::move(pending.front());
  pending.pop_front();
  stack.Add(hint.url, hint.text, hint.postSerial, hint.clickable, hint.picture);
  spacing.start();  // the next popup, also one of a later pass, waits its turn
}
