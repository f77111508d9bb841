#pragma once
// Forum addresses: the ones the bridge takes from the user, and the places an engine may send
// it to.
#include <optional>
#include <string>
#include <string_view>

// A forum address the bridge accepts: http or https, without a trailing "/". None otherwise.
std::optional<std::string> ReadForumAddress(std::string_view address);

// Whether `address` is on the forum's own scheme, host and port, or its https on the same host:
// the only places an engine's redirect is followed to.
bool WithinForum(std::string_view forum, std::string_view address);
