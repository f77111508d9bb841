#pragma once
// What both checkers speak: a request names a topic by its number and asks for its title or its
// count; the answer is Windows-1251, as the forum's is, "-1" for a topic the forum does not have.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "checker/protocol/served_checker.h"

inline constexpr char kCheckerAnswerType[] = "text/plain; charset=windows-1251";
// The count answer for a topic the forum does not have.
inline constexpr char kNoTopicCount[] = "-1";

// The answer to a request that names neither the title's key nor the count's.
std::string UnaskedAnswer(const ServedChecker& checker);

// An id as a request or a topics file writes it: signed or unsigned 32-bit decimal.
std::optional<uint32_t> ParseTopicId(std::string_view text);

// The title as the checker answers it: Windows-1251, control characters as spaces, at most
// 254 bytes, as the program's record holds.
std::string TitleAnswer(std::string_view titleUtf8);
