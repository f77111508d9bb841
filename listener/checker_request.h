#pragma once
// The questions put to the checker script, the reading of its answers, and the forum page address
// of a watched post. Every piece of text goes into an address byte for byte, except a pasted
// topic address, which is a query value of its own.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "records/post_info.h"
#include "records/setup_data.h"

enum class CheckerQuestion { kTitle, kReplies };

// checkerUrl?checkerPostVar=<id as signed decimal>&<nameKey or repliesKey>
std::string BuildCheckerRequest(const SSetupData& setup, uint32_t postId, CheckerQuestion question);

// checkerUrl?address=<the address, every byte outside A-Z a-z 0-9 - . _ ~ as %XX>: the checker
// is asked for the number of the topic a pasted address names.
std::string BuildResolveRequest(const SSetupData& setup, std::string_view address);

// forumUrl?extraVars&topicVar=id[&forumVar=n][&startVar=start][&sessionVar=session]
std::string BuildTopicAddress(const SSetupData& setup, const SPostInfo& post, int32_t start);

// The page a popup opens: the last reply seen after new replies, the page of the last remaining
// reply after some were removed.
int32_t StartAfterEvent(const SPostInfo& post, bool increase);
// The page the post list opens; none for a topic that is gone.
std::optional<int32_t> StartFromList(const SPostInfo& post);

// None when the body is empty (no such topic); otherwise the trimmed title, cut to fit
// SPostInfo.name.
std::optional<std::string> ReadTitleAnswer(std::string_view body);
// The reply count, or -1 for a gone topic and for anything that is not a bare whole number.
int32_t ReadCountAnswer(std::string_view body);
