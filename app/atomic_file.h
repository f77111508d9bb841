#pragma once
// Data files are replaced whole: the bytes go to "name.tmp" beside the file, are flushed to the
// disk, and the temporary file is renamed over the old one. A save that fails at any point
// leaves the previous file as it was.
#include <string>
#include <string_view>

bool WriteFileAtomically(const std::string& path, std::string_view bytes);

// The path of `name` in the current directory at this moment.
std::string InCurrentDirectory(const char* name);

// Moves an existing file that could not be read to "name.bad" (replacing an older one), so the
// first save of fresh data does not destroy what the user had.
void KeepUnreadableFile(const std::string& path);
