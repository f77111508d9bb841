#pragma once
// What the forum's guest listing of recently active topics tells of the topics the bridge knows.
// A topic listed with facts other than those last seen has moved and is to be asked again; one
// listed as before is unchanged. A topic not listed is unchanged only while the readings join up:
// the oldest entry a reading reaches is no newer than the newest of the reading before, so that
// whatever happened in between is listed. Not locked: its owner serialises the calls.
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "checker/engines/reading/forum_engine.h"

// Pages one reading reads at most, past which it no longer joins up with the one before.
constexpr int kMostListingPages = 5;

enum class ListingSays {
  kNothing,    // vouches for nothing: ask the topic itself when it is due
  kUnchanged,  // as of the reading
  kMoved,      // or doubtful: ask the topic itself now
};

class ListingWatch final {
 public:
  using Clock = std::chrono::steady_clock;

  // A reading begins, its first page asked at `queuedAt`.
  void Begin(Clock::time_point queuedAt);
  // Adds a page read; whether the next page is worth reading too, all of this one being newer
  // than the reading before.
  bool AddPage(std::vector<ListedTopic> page, int64_t wallNow);
  // The reading ends with its pages read: Says answers for it from now on.
  void Finish();
  // The reading failed: no topic is vouched for until a reading joins up again.
  void Fail();

  // What the last reading says of a topic whose own answer counted `replies` (none when it has
  // no count) and is as fresh as `freshAsOf`. Facts listed anew are remembered until the topic's
  // own answer confirms them: till then they say "moved" again, after that "unchanged".
  ListingSays Says(uint32_t id, std::optional<int64_t> replies, Clock::time_point freshAsOf);
  // The topic's own answer was read after its last listing.
  void Confirm(uint32_t id);
  // The topic is no longer kept.
  void Forget(uint32_t id) { remembered_.erase(id); }
  // When the last reading was asked, none before the first that read.
  std::optional<Clock::time_point> ReadAsOf() const { return readAsOf_; }

 private:
  struct Listed {
    ListedTopic facts;
    bool doubtful = false;  // listed twice unalike, or at an impossible time
  };
  // Whether an entry's time may place it among the others.
  bool Places(const ListedTopic& topic, int64_t wallNow) const;

  Clock::time_point queuedAt_;
  std::map<uint32_t, Listed> reading_;  // the reading under way or last finished
  std::optional<int64_t> newest_, oldest_;
  int pages_ = 0;
  // Of the last reading that finished.
  std::optional<Clock::time_point> readAsOf_;
  std::optional<Clock::time_point> joinedSince_;  // when it joined up with the one before
  std::optional<int64_t> since_;                  // its newest entry's time
  struct Remembered {
    ListedTopic facts;  // the facts the topic was last listed with
    bool confirmed = false;
  };
  std::map<uint32_t, Remembered> remembered_;
};
