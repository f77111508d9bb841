/*
 * Turns a streamed JSON listing into a short list of topics, and converts the counts and times its
 * entries carry. ReadJsonListing has ReadJsonEvents drive ListingReader, which waits for the array
 * at the shape's place, fills one ListedTopic per object in it and passes over the rest. The
 * shape's function pointers do the conversions, and RepliesCount, PostsAsReplies, IsoTime and
 * MillisecondsTime fit them. PagedListing stands apart and builds a page's address.
 */
#include "checker/engines/reading/listing_reading.h"

#include <algorithm>
#include <limits>

#include "checker/engines/reading/engine_reading.h"

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The `width` digits at `at`, or none when any of them is not a digit.
std::optional<int> Digits(std::string_view text, size_t at, size_t width) {
  if (at + width > text.size()) return std::nullopt;
  int value = 0;
  for (size_t i = at; i < at + width; ++i) {
    if (!IsDigit(text[i])) return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

bool IsLeap(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// `month` must be 1 to 12, as it indexes the table.
int DaysIn(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
int64_t DaysSince1970(int year, int month, int day) {
  // Years are counted from March, so a leap day comes last: 1 March is day 0 and 1 April is day
  // (153 + 2) / 5 = 31.
  const int64_t y = year - (month <= 2 ? 1 : 0);
  const int64_t era = y / 400;
  const int64_t yearOfEra = y - era * 400;
  const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // 400 years have 146097 days, and 719468 days lead from 0000-03-01 to 1970-01-01, which itself
  // gives 4 * 146097 + 135080 - 719468 = 0.
  return era * 146097 + dayOfEra - 719468;
}

// The seconds east of UTC that the zone at the end of a time names: "", "Z", "+03:00", "-0530".
std::optional<int64_t> ZoneOffset(std::string_view zone) {
  if (zone.empty() || zone == "Z" || zone == "z") return 0;
  if (zone[0] != '+' && zone[0] != '-') return std::nullopt;
  // Minutes start at 4 in "+03:00" and at 3 in "-0530", which yields -19800; the length check
  // below refuses "+03".
  const size_t minutesAt = zone.size() == 6 && zone[3] == ':' ? 4 : 3;
  if (zone.size() != minutesAt + 2) return std::nullopt;
  const auto hours = Digits(zone, 1, 2);
  const auto minutes = Digits(zone, minutesAt, 2);
  if (!hours || !minutes || *hours > 23 || *minutes > 59) return std::nullopt;
  const int64_t offset = *hours * 3600 + *minutes * 60;
  return zone[0] == '+' ? offset : -offset;
}

// Whether `path` ends, after its first `from` names, with exactly `rest`.
bool EndsWith(const JsonPath& path, size_t from, const JsonPath& rest) {
  // The sizes are compared first, so that std::equal cannot read past the end of `path`.
  return path.size() == from + rest.size() &&
         std::equal(rest.begin(), rest.end(), path.begin() + static_cast<long>(from));
}

// The topic's id, or 0 (no topic's id) when the field holds none.
uint32_t TopicId(const JsonField& field) {
  // Ids outside 1 to 4294967295 become 0 instead of wrapping in the cast, and Close drops such an
  // entry.
  const auto id = CountValue(field);
  const bool fits = id && *id > 0 && *id <= std::numeric_limits<uint32_t>::max();
  return fits ? static_cast<uint32_t>(*id) : 0;
}

bool IsSet(const JsonField& flag) {
  return flag.kind == JsonKind::kTrue || (flag.kind == JsonKind::kInteger && flag.integer > 0);
}

// Follows the place of each event as FieldReader does, and keeps one entry's fields at a time.
class ListingReader final : public JsonEvents {
 public:
  explicit ListingReader(const ListingShape& shape) : shape_(shape) {}

  std::optional<std::vector<ListedTopic>> Topics() && {
    if (!found_) return std::nullopt;
    return std::move(topics_);
  }

  void Open(bool array) override {
    // path_ is still the container's own place here. With entries at {"topics"} the depth is 2,
    // the size of {"topics", "0"}; found_ keeps a second array at that place from being read.
    if (array && !found_ && path_ == shape_.entries) {
      found_ = true;
      entriesDepth_ = path_.size() + 1;
    } else if (!array && InEntries() && path_.size() == *entriesDepth_ &&
               topics_.size() < kMostListed) {
      // Objects nested in an entry sit deeper and do not restart it.
      entry_ = ListedTopic();
    }
    inArray_.push_back(array);
    index_.push_back(0);
    path_.push_back(array ? "0" : "");
  }
  void Key(std::string name) override { path_.back() = std::move(name); }
  void Value(JsonField field) override {
    if (entry_) Keep(field);
    Next();
  }
  void Close() override {
    inArray_.pop_back();
    index_.pop_back();
    path_.pop_back();
    // With the place popped, this size means that the entry's own object closed, not something
    // nested in it.
    if (entry_ && path_.size() == *entriesDepth_) {
      if (entry_->id != 0) topics_.push_back(*entry_);
      entry_.reset();
    } else if (InEntries() && path_.size() + 1 == *entriesDepth_) {
      // The array itself closed; without this, objects at the same depth elsewhere would be taken
      // for entries.
      entriesDepth_.reset();
    }
    Next();
  }

 private:
  bool InEntries() const { return entriesDepth_.has_value(); }

  // A value inside the entry, its place told from the entry on.
  void Keep(const JsonField& field) {
    const size_t from = *entriesDepth_;
    // The first match wins, so one place cannot fill two fields. An empty path matches nothing, as
    // values in an entry lie at least one name deeper.
    if (EndsWith(path_, from, shape_.id)) {
      entry_->id = TopicId(field);
    } else if (EndsWith(path_, from, shape_.count)) {
      entry_->replies = shape_.replies(field);
    } else if (EndsWith(path_, from, shape_.time)) {
      entry_->lastActivity = shape_.seconds(field);
    } else if (std::any_of(shape_.pinned.begin(), shape_.pinned.end(),
                           [&](const JsonPath& flag) { return EndsWith(path_, from, flag); })) {
      // One set flag is enough; a later false one does not clear it.
      entry_->pinned = entry_->pinned || IsSet(field);
    }
  }

  void Next() {
    if (!inArray_.empty() && inArray_.back()) path_.back() = std::to_string(++index_.back());
  }

  const ListingShape& shape_;
  JsonPath path_;
  std::vector<bool> inArray_;
  std::vector<size_t> index_;
  bool found_ = false;
  std::optional<size_t> entriesDepth_;  // while inside the array of entries: an entry's place size
  std::optional<ListedTopic> entry_;    // the entry being read
  std::vector<ListedTopic> topics_;
};

}  // namespace

std::optional<int64_t> IsoSeconds(std::string_view text) {
  const auto year = Digits(text, 0, 4);
  const auto month = Digits(text, 5, 2);
  const auto day = Digits(text, 8, 2);
  const auto hour = Digits(text, 11, 2);
  const auto minute = Digits(text, 14, 2);
  const auto second = Digits(text, 17, 2);
  // The digit checks come first: a second read at 17 proves 19 characters, so the separators can
  // be indexed.
  if (!year || !month || !day || !hour || !minute || !second || text[4] != '-' || text[7] != '-' ||
      text[10] != 'T' || text[13] != ':' || text[16] != ':') {
    return std::nullopt;
  }
  // The month is checked before DaysIn uses it. A leap second, 60, is refused.
  if (*month < 1 || *month > 12 || *day < 1 || *day > DaysIn(*year, *month) || *hour > 23 ||
      *minute > 59 || *second > 59) {
    return std::nullopt;
  }
  size_t at = 19;
  // The fraction is dropped, not rounded, but needs at least one digit.
  if (at < text.size() && text[at] == '.') {
    const size_t digits = at + 1;
    for (at = digits; at < text.size() && IsDigit(text[at]);) ++at;
    if (at == digits) return std::nullopt;
  }
  const auto offset = ZoneOffset(text.substr(at));
  if (!offset) return std::nullopt;
  // An offset east of UTC is taken away: 12:30:00+03:00 on 2024-01-05 is 19727 * 86400 + 45000 -
  // 10800 = 1704447000.
  return DaysSince1970(*year, *month, *day) * 86400 + *hour * 3600 + *minute * 60 + *second -
         *offset;
}

std::optional<std::vector<ListedTopic>> ReadJsonListing(std::string_view body,
                                                        const ListingShape& shape) {
  ListingReader reader(shape);
  // The whole body must parse, even once enough topics are kept.
  if (!ReadJsonEvents(body, reader)) return std::nullopt;
  return std::move(reader).Topics();
}

std::optional<int64_t> PostsAsReplies(const JsonField& posts) {
  const auto count = CountValue(posts);
  // One post means 0 replies; a count of 0 gives none, not -1.
  if (!count || *count < 1) return std::nullopt;
  return *count - 1;
}

std::optional<int64_t> RepliesCount(const JsonField& replies) {
  const auto count = CountValue(replies);
  if (!count || *count < 0) return std::nullopt;
  return count;
}

std::optional<int64_t> IsoTime(const JsonField& time) {
  if (time.kind != JsonKind::kString) return std::nullopt;
  return IsoSeconds(time.text);
}

std::optional<int64_t> MillisecondsTime(const JsonField& time) {
  const auto milliseconds = CountValue(time);
  if (!milliseconds || *milliseconds < 0) return std::nullopt;
  // The part below a second is dropped: 1999 gives 1.
  return *milliseconds / 1000;
}

std::string PagedListing(std::string address, int page, std::string_view parameter, int64_t first,
                         int64_t step) {
  if (page < 0) return {};
  // With `first` 0 and `step` 50, page 2 ends in 100.
  return address.append(parameter) + std::to_string(first + page * step);
}
