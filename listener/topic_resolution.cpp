/*
 * Sorts the checker's answer by its status and two header fields, then words the outcome for the
 * user. ReadResolveAnswer starts from kNumbersOnly and leaves it only for a well-formed topic or
 * an explicit refusal; it never gives kUnreachable itself. ResolutionProblem works from the kind,
 * and for a refusal from its code.
 */
#include "listener/topic_resolution.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string_view>

#include "listener/answer_line.h"
#include "text/pasted_address.h"
#include "text/whole_number.h"

namespace {

// A reason this long still reads as one line of a message box.
constexpr size_t kLongestDetail = 120;

// Bare decimal digits naming a topic: no sign, no blank, no line break.
std::optional<int32_t> TopicNumber(std::string_view body) {
  // The empty check is needed because all_of is true for an empty range.
  if (body.empty() ||
      !std::all_of(body.begin(), body.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  const std::optional<int32_t> number = ReadDecimal<int32_t>(body);
  // Digits alone can still spell zero, as "000" does, and a postId must be positive.
  if (!number || *number <= 0) return std::nullopt;
  return number;
}

std::string WithDetail(std::string line, const std::string& detail) {
  if (!detail.empty()) line += ": " + detail;
  return line;
}

}  // namespace

TopicResolution ReadResolveAnswer(const HttpAnswer& answer) {
  TopicResolution resolution;
  const bool success = answer.status >= 200 && answer.status <= 299;
  const std::string* refusal = answer.Header("X-Temoscope-Refusal");
  const std::string* address = answer.Header("X-Temoscope-Address");
  // Both signs are required: a plain 404 without the refusal field stays kNumbersOnly, and a
  // refusal field on a 200 is ignored.
  if (!success && refusal && !refusal->empty()) {
    resolution.kind = TopicResolution::Kind::kRefused;
    resolution.refusal = *refusal;
    resolution.detail = AnswerLine(answer.body, kLongestDetail);
  } else if (success && address && *address == "topic") {
    // A body such as "12a" leaves the kind at kNumbersOnly and postId at 0.
    if (const std::optional<int32_t> number = TopicNumber(answer.body)) {
      resolution.kind = TopicResolution::Kind::kTopic;
      resolution.postId = *number;
    }
  }
  return resolution;
}

std::string ResolutionProblem(const TopicResolution& resolution) {
  using Kind = TopicResolution::Kind;
  switch (resolution.kind) {
    case Kind::kTopic:
      return {};
    case Kind::kNumbersOnly:
      return "Этот скрипт проверки принимает только номера тем, не адреса.";
    case Kind::kUnreachable:
      return WithDetail("Невозможно подключиться к скрипту проверки", resolution.detail);
    case Kind::kRefused:
      // Only a refusal goes on to the codes below; the other kinds have returned.
      break;
  }
  const std::string& code = resolution.refusal;
  if (code == "not-a-topic") return "Этот адрес не ведёт к теме форума.";
  if (code == "not-http") return "Это не адрес http или https.";
  if (code == "anonymous") return PastedAddressProblem(PastedAddress::kUserName);
  if (code == "unknown-engine") {
    return WithDetail("Скрипт проверки не узнал движок этого форума", resolution.detail);
  }
  if (code == "unreachable") return WithDetail("Форум недоступен", resolution.detail);
  if (code == "too-many-forums") {
    return "Список форумов скрипта проверки заполнен, новый форум в него не входит.";
  }
  // An unknown code is shown itself, passed through AnswerLine because it is the checker's own
  // text.
  return WithDetail("Скрипт проверки не принял адрес (" + AnswerLine(code, kLongestDetail) + ")",
                    resolution.detail);
}
