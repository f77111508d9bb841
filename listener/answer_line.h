#pragma once
// A checker's reason for an answer, as the user may read it: its first line without control
// bytes, cut short on a character's boundary (UTF-8).
#include <cstddef>
#include <string>
#include <string_view>

std::string AnswerLine(std::string_view body, size_t longest);
