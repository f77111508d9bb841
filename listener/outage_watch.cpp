/*
 * Keeps two records of a silence: the one building up since the last answer and the one last
 * shown. Reports return true only when the shown one changes. PassStarted must come before a
 * pass's reports and PassEnded after them, as the counters cover one pass.
 */
#include "listener/outage_watch.h"

#include <algorithm>
#include <utility>

#include "text/day_count.h"

namespace {

constexpr double kSecondsPerDay = 24 * 60 * 60;

}  // namespace

void OutageWatch::PassStarted() {
  requests = answers = 0;
}

bool OutageWatch::Answered(double now) {
  ++requests;
  ++answers;
  lastAnswer = now;
  failing.reset();
  return Show(std::nullopt);
}

bool OutageWatch::Failed(double now, const std::string& reason, int64_t intervalSeconds) {
  ++requests;
  if (failing) {
    // The start time stays that of the first failure; only the reason is renewed.
    failing->reason = reason;
  } else {
    failing = Outage{now, reason};
  }
  // An interval of 0 or below gives passes a second apart.
  const double silence = (now - lastAnswer) * kSecondsPerDay;
  // At 60-second intervals, a failure 130 seconds after the last answer shows and one at 110 does
  // not. Once shown, later failures skip the limit so that a new reason appears.
  if (silence > 2.0 * static_cast<double>(std::max<int64_t>(intervalSeconds, 1)) || shown) {
    return Show(failing);
  }
  return false;
}

bool OutageWatch::PassEnded() {
  // A pass without requests proves nothing.
  if (requests > 0 && answers == 0) return Show(failing);
  return false;
}

bool OutageWatch::Show(std::optional<Outage> outage) {
  if (outage == shown) return false;
  shown = std::move(outage);
  return true;
}

std::string OutageText(const Outage& outage, double now) {
  const std::string since = FormatDayCount(outage.since);  // "yyyy-mm-dd hh:nn:ss"
  const bool today = since.compare(0, 10, FormatDayCount(now), 0, 10) == 0;
  return "Чекер не отвечает с " + (today ? since.substr(11, 5) : since.substr(0, 16)) + " (" +
         outage.reason + ")";
}
