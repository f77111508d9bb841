/*
 * Sorts pasted text into a PastedAddress value by a chain of checks and maps that value to a
 * message. The first check that matches decides, so an overlong text with blanks inside is
 * reported as too long. Nothing here resolves or changes the address.
 */
#include "text/pasted_address.h"

#include <algorithm>

#include "text/ascii_lowered.h"

namespace {

bool StartsWithWebScheme(std::string_view text) {
  const std::string head = AsciiLowered(text.substr(0, 8));
  return head.starts_with("http://") || head.starts_with("https://");
}

}  // namespace

PastedAddress ReadPastedAddress(std::string_view text) {
  if (!StartsWithWebScheme(text)) return PastedAddress::kNone;
  if (text.size() > kLongestAddress) return PastedAddress::kTooLong;
  if (std::any_of(text.begin(), text.end(),
                  [](char c) { return static_cast<unsigned char>(c) <= 32 || c == 127; })) {
    return PastedAddress::kBlanksInside;
  }
  const std::string_view rest = text.substr(text.find("://") + 3);
  // The authority ends at the first slash, question mark or hash, so an @ later in the path or
  // query is not taken for a user name.
  const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (authority.find('@') != std::string_view::npos) return PastedAddress::kUserName;
  if (authority.empty() || authority.front() == ':') return PastedAddress::kNoHost;
  return PastedAddress::kAddress;
}

const char* PastedAddressProblem(PastedAddress reading) {
  switch (reading) {
    case PastedAddress::kBlanksInside:
      return "В адресе не должно быть пробелов.";
    case PastedAddress::kNoHost:
      return "В адресе нет имени сайта.";
    case PastedAddress::kUserName:
      return "Адрес с именем пользователя или паролем не принимается.";
    case PastedAddress::kTooLong:
      // The figure repeats kLongestAddress and has to change with it.
      return "Адрес слишком длинный: больше 2000 знаков.";
    case PastedAddress::kNone:
    case PastedAddress::kAddress:
      break;
  }
  return "";
}
