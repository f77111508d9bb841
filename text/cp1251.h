#pragma once
// Records and files hold Windows-1251 bytes; widgets speak Unicode. These two convert at that
// boundary only. Every byte survives a round trip (0x98, unassigned, maps to U+0098).
#include <string>
#include <string_view>

std::string Cp1251ToUtf8(std::string_view bytes);
// A character without a Windows-1251 byte, or broken UTF-8, becomes "?".
std::string Utf8ToCp1251(std::string_view utf8);
