#pragma once
// Reading the few fields the bridge needs from an engine's JSON answer without building the
// document: memory stays at the size of the fields kept, whatever the answer's shape.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class JsonKind { kAbsent, kNull, kFalse, kTrue, kString, kInteger, kArray, kObject, kOther };

struct JsonField {
  JsonKind kind = JsonKind::kAbsent;
  std::string text = {};  // kString
  int64_t integer = 0;    // kInteger
};

// A field's place: member names from the top, an array item by its index ("0"). The empty path
// is the answer itself.
using JsonPath = std::vector<std::string>;

// The fields at `paths`, in that order. None when `body` is not JSON or nests deeper than any
// engine's answer does. A lone UTF-16 surrogate escape reads as U+FFFD, as a browser shows it.
std::optional<std::vector<JsonField>> ReadJsonFields(std::string_view body,
                                                     const std::vector<JsonPath>& paths);

// A JSON text told as it is read, for a reader that keeps only a small state of its own: each
// member's name, then its value or the containers it opens.
class JsonEvents {
 public:
  virtual ~JsonEvents() = default;
  virtual void Open(bool array) = 0;
  virtual void Key(std::string name) = 0;
  // A scalar: a string, a whole number, null, true or false; anything else as kOther.
  virtual void Value(JsonField value) = 0;
  virtual void Close() = 0;
};

// False when `body` is not JSON or nests deeper than any engine's answer does; the events told
// before that are then to be forgotten.
bool ReadJsonEvents(std::string_view body, JsonEvents& events);
