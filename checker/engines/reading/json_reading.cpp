/*
 * Streams a JSON body through nlohmann's SAX parser as events, so that no document tree is built.
 * ReadJsonEvents parses a copy of the body with lone surrogate escapes replaced; EventTeller turns
 * the parser's callbacks into JsonEvents calls and stops at too deep a nesting. ReadJsonFields
 * plugs in FieldReader, which tracks the place of the current event and keeps the values whose
 * place was asked for. What was gathered counts only when the whole parse succeeds.
 */
#include "checker/engines/reading/json_reading.h"

#include <cctype>
#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

// Engine answers nest a few levels; deeper answers are refused before any of them is read.
constexpr size_t kMaxNesting = 64;

bool IsHex4(std::string_view text, size_t at) {
  if (at + 4 > text.size()) return false;
  for (size_t i = at; i < at + 4; ++i) {
    if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
  }
  return true;
}

// The code unit of the escape "\uXXXX" starting at `at`, if there is one.
std::optional<unsigned> Escaped(std::string_view text, size_t at) {
  // `at` may equal text.size() but not pass it, since substr throws beyond the end.
  if (text.substr(at, 2) != "\\u" || !IsHex4(text, at + 2)) return std::nullopt;
  return std::stoul(std::string(text.substr(at + 2, 4)), nullptr, 16);
}

bool IsHigh(unsigned unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLow(unsigned unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The parser refuses a surrogate escape without its pair; such an escape becomes "\ufffd".
std::string MendSurrogates(std::string_view body) {
  std::string mended;
  // Each branch below writes as many bytes as it reads, the replacement being six long like the
  // escape, so this reserve is enough.
  mended.reserve(body.size());
  bool inString = false;
  for (size_t at = 0; at < body.size(); ++at) {
    const char c = body[at];
    if (!inString || c != '\\') {
      if (c == '"') inString = !inString;
      mended += c;
      continue;
    }
    const auto unit = Escaped(body, at);
    if (!unit) {
      // Both characters go at once, so that an escaped quote does not end the string and an
      // escaped backslash does not start an escape of its own.
      mended.append(body.substr(at, 2));
      ++at;
      continue;
    }
    const auto next = Escaped(body, at + 6);
    if (IsHigh(*unit) && next && IsLow(*next)) {
      mended.append(body.substr(at, 12));
      at += 11;
    } else {
      mended.append(IsHigh(*unit) || IsLow(*unit) ? "\\ufffd" : body.substr(at, 6));
      at += 5;
    }
  }
  return mended;
}

// Keeps the values at the wanted paths and nothing else.
class FieldReader final : public JsonEvents {
 public:
  explicit FieldReader(const std::vector<JsonPath>& paths) : paths_(paths), fields_(paths.size()) {}
  std::vector<JsonField> Fields() && { return std::move(fields_); }

  void Open(bool array) override {
    // The container's own place is compared before its first child's is pushed, so the empty path
    // matches the outermost one.
    for (size_t i = 0; i < paths_.size(); ++i) {
      if (paths_[i] == path_) fields_[i].kind = array ? JsonKind::kArray : JsonKind::kObject;
    }
    inArray_.push_back(array);
    index_.push_back(0);
    path_.push_back(array ? "0" : "");
  }
  void Key(std::string name) override { path_.back() = std::move(name); }
  // A value at the current place: kept when wanted, and the next array item's place follows.
  void Value(JsonField field) override {
    // A repeated member overwrites the earlier value; the field is copied because the same path
    // may be asked for twice.
    for (size_t i = 0; i < paths_.size(); ++i) {
      if (paths_[i] == path_) fields_[i] = field;
    }
    Next();
  }
  void Close() override {
    inArray_.pop_back();
    index_.pop_back();
    path_.pop_back();
    // The container itself was the value at the place now current again.
    Next();
  }

 private:
  void Next() {
    // After item "0" of an array the place becomes "1"; in an object the next Key renames it
    // instead.
    if (!inArray_.empty() && inArray_.back()) path_.back() = std::to_string(++index_.back());
  }

  // Held by reference: the caller's vector must outlive the reader.
  const std::vector<JsonPath>& paths_;
  std::vector<JsonField> fields_;
  JsonPath path_;
  std::vector<bool> inArray_;
  std::vector<size_t> index_;
};

// Tells the parser's events on, refusing nesting deeper than kMaxNesting.
class EventTeller final : public nlohmann::json_sax<json> {
 public:
  explicit EventTeller(JsonEvents& events) : events_(events) {}

  bool null() override { return Tell({JsonKind::kNull}); }
  bool boolean(bool value) override { return Tell({value ? JsonKind::kTrue : JsonKind::kFalse}); }
  bool number_integer(number_integer_t value) override {
    return Tell({JsonKind::kInteger, {}, value});
  }
  bool number_unsigned(number_unsigned_t value) override {
    // Larger numbers would turn negative in the cast to int64_t.
    if (value > static_cast<number_unsigned_t>(INT64_MAX)) return Tell({JsonKind::kOther});
    return Tell({JsonKind::kInteger, {}, static_cast<int64_t>(value)});
  }
  bool number_float(number_float_t, const string_t&) override { return Tell({JsonKind::kOther}); }
  bool string(string_t& value) override { return Tell({JsonKind::kString, std::move(value)}); }
  bool binary(binary_t&) override { return Tell({JsonKind::kOther}); }
  bool start_object(std::size_t) override { return Open(false); }
  bool key(string_t& name) override {
    events_.Key(std::move(name));
    return true;
  }
  bool end_object() override { return Close(); }
  bool start_array(std::size_t) override { return Open(true); }
  bool end_array() override { return Close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  bool Tell(JsonField field) {
    events_.Value(std::move(field));
    return true;
  }
  bool Open(bool array) {
    // The 64th open container still passes and the 65th is refused; returning false makes the
    // parser stop.
    if (depth_ >= kMaxNesting) return false;
    ++depth_;
    events_.Open(array);
    return true;
  }
  bool Close() {
    --depth_;
    events_.Close();
    return true;
  }

  JsonEvents& events_;
  size_t depth_ = 0;
};

}  // namespace

bool ReadJsonEvents(std::string_view body, JsonEvents& events) {
  EventTeller teller(events);
  // Text after the JSON value fails the parse too, since sax_parse is strict by default.
  return json::sax_parse(MendSurrogates(body), &teller);
}

std::optional<std::vector<JsonField>> ReadJsonFields(std::string_view body,
                                                     const std::vector<JsonPath>& paths) {
  FieldReader reader(paths);
  if (!ReadJsonEvents(body, reader)) return std::nullopt;
  // A path that nothing matched keeps its default kAbsent.
  return std::move(reader).Fields();
}
