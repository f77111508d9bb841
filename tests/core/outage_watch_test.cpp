/*
 * Feeds OutageWatch scripted sequences of passes, answers and failures and checks which outage it
 * reports at the end and how many times that report changed. The calls follow the order of a
 * listener's pass: PassStarted, then an Answered or Failed for each request, then PassEnded. A
 * last test checks the sentence that OutageText makes of an outage.
 */
#include "listener/outage_watch.h"

#include <gtest/gtest.h>

#include <vector>

#include "text/day_count.h"

namespace {

const double kStart = DayCount(2026, 12, 16, 14, 0, 0);
constexpr int64_t kInterval = 60;

// Times are day counts, so seconds are divided by 86400. Expected values go through the same
// function, which lets them be compared exactly.
double At(double seconds) {
  return kStart + seconds / (24 * 60 * 60);
}

enum class Event { kPassStarted, kAnswered, kFailed, kPassEnded };

struct Step {
  Event event;
  double seconds = 0;  // after the start
  const char* reason = "";
};

struct OutageCase {
  const char* name;
  std::vector<Step> steps;
  std::optional<Outage> expected;
  // A correct outage reported too often would still fail, because the count is compared too.
  int changes;  // how often the outage had to be shown anew
};

void PrintTo(const OutageCase& c, std::ostream* out) {
  *out << c.name;
}

class OutageWatchTest : public testing::TestWithParam<OutageCase> {};

TEST_P(OutageWatchTest, TellsAnOutageOnceAndItsEnd) {
  OutageWatch watch(kStart);
  int changes = 0;
  for (const Step& step : GetParam().steps) {
    switch (step.event) {
      case Event::kPassStarted:
        watch.PassStarted();
        break;
      case Event::kAnswered:
        // The call's result is added up: it counts as 1 when the outage to show has changed and 0
        // when it has not.
        changes += watch.Answered(At(step.seconds));
        break;
      case Event::kFailed:
        changes += watch.Failed(At(step.seconds), step.reason, kInterval);
        break;
      case Event::kPassEnded:
        changes += watch.PassEnded();
        break;
    }
  }
  EXPECT_EQ(watch.Current(), GetParam().expected);
  EXPECT_EQ(changes, GetParam().changes);
}

constexpr Event S = Event::kPassStarted, A = Event::kAnswered, F = Event::kFailed,
                E = Event::kPassEnded;

// An outage starts at the first failure after the last answer but carries the latest reason.
// Within a pass it takes more than two intervals of silence: with 60 seconds, a failure at 120 is
// not enough and one at 121 is, and the outage then dates from the failure at 60. In
// TheFirstAnswerEndsIt the two changes are the end of the first pass and the answer at 70; the
// failure at 71 opens nothing, as that pass had an answer.
INSTANTIATE_TEST_SUITE_P(
    Listener, OutageWatchTest,
    testing::Values(
        OutageCase{"EveryRequestOfAPassFailed",
                   {{S}, {F, 1, "нет соединения"}, {F, 2, "нет ответа"}, {E}},
                   Outage{At(1), "нет ответа"},
                   1},
        OutageCase{"OneAnswerInThePass", {{S}, {F, 1, "x"}, {A, 2}, {F, 3, "x"}, {E}}, {}, 0},
        OutageCase{"APassWithoutRequests", {{S}, {E}, {S}, {E}}, {}, 0},
        OutageCase{"SilenceOfMoreThanTwoIntervalsWithinAPass",
                   {{S}, {A, 0}, {F, 60, "нет ответа"}, {F, 121, "нет ответа"}},
                   Outage{At(60), "нет ответа"},
                   1},
        OutageCase{"SilenceOfTwoIntervalsIsNotYetAnOutage", {{S}, {A, 0}, {F, 120, "x"}}, {}, 0},
        OutageCase{"TheFirstAnswerEndsIt",
                   {{S}, {F, 1, "x"}, {E}, {S}, {A, 70}, {F, 71, "x"}, {E}},
                   {},
                   2},
        OutageCase{"TheReasonFollowsTheLastFailure",
                   {{S}, {F, 1, "ответ 502"}, {E}, {S}, {F, 70, "нет соединения"}, {E}},
                   Outage{At(1), "нет соединения"},
                   2}),
    [](const testing::TestParamInfo<OutageCase>& info) { return std::string(info.param.name); });

TEST(OutageText, SinceWhenAndWhy) {
  // The seconds are dropped, so 14:05:30 reads 14:05. The date appears once the current day is no
  // longer the day of the outage.
  const Outage outage{DayCount(2026, 12, 16, 14, 5, 30), "нет соединения"};
  EXPECT_EQ(OutageText(outage, DayCount(2026, 12, 16, 18, 0, 0)),
            "Чекер не отвечает с 14:05 (нет соединения)");
  EXPECT_EQ(OutageText(outage, DayCount(2026, 12, 17, 9, 0, 0)),
            "Чекер не отвечает с 2026-12-16 14:05 (нет соединения)");
}

}  // namespace
