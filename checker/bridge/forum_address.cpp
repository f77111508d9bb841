/*
 * Decides which addresses the bridge takes as a forum and which it may follow from there, from the
 * text alone, without resolving a name. ReadForumAddress turns down a user part through NamesAUser
 * and gives back the rest without trailing slashes. WithinForum splits both addresses with
 * OriginOf and compares scheme, host and port, not the path.
 */
#include "checker/bridge/forum_address.h"

#include <algorithm>

#include "text/ascii_lowered.h"
#include "text/whole_number.h"

namespace {

struct Origin {
  std::string scheme;
  std::string host;
  long port = 0;
};

// None for anything but a plain http or https address without a user part.
std::optional<Origin> OriginOf(std::string_view address) {
  const size_t mark = address.find("://");
  if (mark == std::string_view::npos) return std::nullopt;
  Origin origin{AsciiLowered(address.substr(0, mark)), {}, 0};
  if (origin.scheme != "http" && origin.scheme != "https") return std::nullopt;
  std::string_view authority = address.substr(mark + 3);
  authority = authority.substr(0, authority.find_first_of("/?#\\"));
  if (authority.empty() || authority.find('@') != std::string_view::npos) return std::nullopt;
  const size_t bracket = authority.rfind(']');
  const size_t colon = authority.rfind(':');
  std::string_view port;
  // A colon inside brackets belongs to an IPv6 host: [::1] stays whole and gets the default port,
  // while [::1]:8080 gives port 8080.
  if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
    port = authority.substr(colon + 1);
    authority = authority.substr(0, colon);
  }
  origin.host = AsciiLowered(authority);
  // A missing port and a bare trailing colon both mean the scheme's default, so an http host with
  // :80 matches the same host without it.
  if (port.empty()) {
    origin.port = origin.scheme == "https" ? 443 : 80;
  } else {
    const auto number = ReadDecimal<int32_t>(port);
    if (!number || *number < 1 || *number > 65535) return std::nullopt;
    origin.port = *number;
  }
  return origin;
}

}  // namespace

bool NamesAUser(std::string_view address) {
  const size_t scheme = address.find("://");
  if (scheme == std::string_view::npos) return false;
  const std::string_view rest = address.substr(scheme + 3);
  return rest.substr(0, rest.find_first_of("/?#")).find('@') != std::string_view::npos;
}

std::optional<std::string> ReadForumAddress(std::string_view address) {
  const auto scheme = address.find("://");
  if (scheme == std::string_view::npos || NamesAUser(address)) return std::nullopt;
  const std::string name = AsciiLowered(address.substr(0, scheme));
  const std::string_view rest = address.substr(scheme + 3);
  // With no "/" allowed first after the scheme, the stripping of slashes below stops at the host
  // at the latest.
  if ((name != "http" && name != "https") || rest.empty() || rest.front() == '/') {
    return std::nullopt;
  }
  const bool plain = std::all_of(rest.begin(), rest.end(), [](unsigned char c) {
    return c > ' ' && c < 0x7F && c != '?' && c != '#';
  });
  if (!plain) return std::nullopt;
  while (address.back() == '/') address.remove_suffix(1);
  return std::string(address);
}

bool WithinForum(std::string_view forum, std::string_view address) {
  const auto home = OriginOf(forum);
  const auto there = OriginOf(address);
  if (!home || !there || home->host != there->host) return false;
  if (home->scheme == there->scheme) return home->port == there->port;
  // An http forum on port 8080 may move to https on 443 or 8080; an https forum may not drop to
  // http.
  return home->scheme == "http" && (there->port == 443 || there->port == home->port);
}
