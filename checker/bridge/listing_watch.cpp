#include "checker/bridge/listing_watch.h"

#include <algorithm>

namespace {

// A forum's clock may run this far ahead of ours before its times are doubted.
constexpr int64_t kClockSlackSeconds = 600;
// Before this (1990) no forum posted anything: a time so old is a stand-in, not a post's.
constexpr int64_t kEarliestPost = 631152000;

bool SameFacts(const ListedTopic& a, const ListedTopic& b) {
  return a.replies == b.replies && a.lastActivity == b.lastActivity;
}

}  // namespace

void ListingWatch::Begin(Clock::time_point queuedAt) {
  queuedAt_ = queuedAt;
  reading_.clear();
  newest_.reset();
  oldest_.reset();
  pages_ = 0;
}

bool ListingWatch::Places(const ListedTopic& topic, int64_t wallNow) const {
  return topic.lastActivity && *topic.lastActivity >= kEarliestPost &&
         *topic.lastActivity <= wallNow + kClockSlackSeconds;
}

bool ListingWatch::AddPage(std::vector<ListedTopic> page, int64_t wallNow) {
  ++pages_;
  std::optional<int64_t> pageOldest;
  for (ListedTopic& topic : page) {
    const bool places = Places(topic, wallNow);
    if (places && !topic.pinned) {
      const int64_t at = *topic.lastActivity;
      newest_ = std::max(newest_.value_or(at), at);
      oldest_ = std::min(oldest_.value_or(at), at);
      pageOldest = std::min(pageOldest.value_or(at), at);
    }
    const auto [known, added] = reading_.try_emplace(topic.id, Listed{topic, false});
    if (added) {
      known->second.doubtful = topic.lastActivity && !places;
    } else if (!SameFacts(known->second.facts, topic)) {
      known->second.doubtful = true;
    }
  }
  return pages_ < kMostListingPages && since_ && pageOldest && *pageOldest > *since_;
}

void ListingWatch::Finish() {
  const bool joins = since_ && oldest_ && *oldest_ <= *since_;
  joinedSince_ = joins ? readAsOf_ : std::nullopt;
  if (newest_) since_ = newest_;
  readAsOf_ = queuedAt_;
}

void ListingWatch::Fail() {
  reading_.clear();
  joinedSince_.reset();
}

ListingSays ListingWatch::Says(uint32_t id, std::optional<int64_t> replies,
                               Clock::time_point freshAsOf) {
  const auto listed = reading_.find(id);
  const auto known = remembered_.find(id);
  if (listed == reading_.end()) {
    // Last listed later than the oldest entry read now, it should be there: deleted, moved or
    // hidden, which only the topic itself can tell.
    if (known != remembered_.end() && known->second.facts.lastActivity && oldest_ &&
        *known->second.facts.lastActivity > *oldest_) {
      remembered_.erase(known);
      return ListingSays::kMoved;
    }
    return joinedSince_ && freshAsOf >= *joinedSince_ ? ListingSays::kUnchanged
                                                      : ListingSays::kNothing;
  }
  const Listed& now = listed->second;
  if (known != remembered_.end() && SameFacts(known->second.facts, now.facts)) {
    return known->second.confirmed ? ListingSays::kUnchanged : ListingSays::kMoved;
  }
  // Seen for the first time, its count vouches for it when the topic's own answer agrees.
  const bool agrees = known == remembered_.end() && !now.doubtful && now.facts.replies && replies &&
                      *now.facts.replies == *replies;
  remembered_[id] = {now.facts, agrees};
  return agrees ? ListingSays::kUnchanged : ListingSays::kMoved;
}

void ListingWatch::Confirm(uint32_t id) {
  const auto known = remembered_.find(id);
  if (known != remembered_.end()) known->second.confirmed = true;
}
