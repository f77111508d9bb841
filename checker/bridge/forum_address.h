#pragma once
// Forum addresses: the ones the bridge takes from the user, and the places an engine may send
// it to.
#include <optional>
#include <string>
#include <string_view>

// Why an address with a user name in it is refused, wherever it is given: the bridge asks as a
// guest, and a password in a forum's address would go wherever that address goes.
inline constexpr std::string_view kAskedAnonymously =
    "a forum is asked anonymously: remove the user name from the address";

// Whether an address names a user (with a password or not) in front of its host.
bool NamesAUser(std::string_view address);

// A forum address the bridge accepts: http or https, naming no user, without a trailing "/".
// None otherwise.
std::optional<std::string> ReadForumAddress(std::string_view address);

// Whether `address` is on the forum's own scheme, host and port, or its https on the same host:
// the only places an engine's redirect is followed to.
bool WithinForum(std::string_view forum, std::string_view address);
