#pragma once
// A popup's size in pixels: every popup has it, and its background is painted to it. Plain C++,
// so the popups' layout arithmetic can use it without Qt.
#include <cstdint>

inline constexpr int32_t kHintWidth = 260;
inline constexpr int32_t kHintHeight = 148;
