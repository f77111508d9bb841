#pragma once
// Whether a shared library whose file name holds `name` ("libcurl") is mapped into this process,
// read from /proc/self/maps: the way to see that a library is loaded only when it is needed.
#include <string_view>

bool LibraryIsMapped(std::string_view name);
