#pragma once
// Reading a file that is small enough to hold in memory, byte for byte.
#include <optional>
#include <string>

// Every byte of the file at `path`; nothing when it cannot be opened or read to its end.
std::optional<std::string> ReadWholeFile(const std::string& path);
