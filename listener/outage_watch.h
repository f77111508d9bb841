#pragma once
// Whether the checker is out of reach, so that the user does not believe they are watching while
// nothing is checked: an outage is a pass in which every request failed, or no answer for longer
// than two intervals. The first answer ends it. Times are day counts (text/day_count.h).
#include <cstdint>
#include <optional>
#include <string>

struct Outage {
  double since;        // the first failure after the last answer
  std::string reason;  // the last failure's, a few words of Russian (UTF-8)
  bool operator==(const Outage&) const = default;
};

class OutageWatch final {
 public:
  explicit OutageWatch(double now) : lastAnswer(now) {}

  // Each returns whether the outage began, ended or changed, so that it must be shown anew.
  void PassStarted();
  bool Answered(double now);
  bool Failed(double now, const std::string& reason, int64_t intervalSeconds);
  bool PassEnded();

  const std::optional<Outage>& Current() const { return shown; }

 private:
  bool Show(std::optional<Outage> outage);

  double lastAnswer;
  std::optional<Outage> failing;  // failures since the last answer, not necessarily shown
  int requests = 0, answers = 0;  // in the pass under way
  std::optional<Outage> shown;
};

// The status line of an outage: since when (the time alone when it is today) and why.
std::string OutageText(const Outage& outage, double now);
