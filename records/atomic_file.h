#pragma once
// Data files are replaced whole: the bytes go to a temporary file with a unique name beside the
// file, are flushed to the disk with the old file's mode and owner, and the temporary file is
// renamed over the old one. A save that fails at any point leaves the previous file as it was
// and no temporary file behind.
#include <string>
#include <string_view>

// A symbolic link at `path` is followed: the file it points to is replaced, never the link.
// Only a regular file (or no file yet) is replaced. On failure `error`, when given, receives
// the step that failed and why. The temporary file is locked (flock) while it exists, so that
// another copy of the program never takes it for a leftover.
bool WriteFileAtomically(const std::string& path, std::string_view bytes,
                         std::string* error = nullptr);

// Opens `path` for reading only if it is a regular file; a FIFO, device or folder is never
// waited on. Returns the descriptor, or -1.
int OpenRegularFile(const std::string& path);

// What stands at `path`, a symbolic link followed.
enum class FileKind { kMissing, kRegular, kFolder, kFifo, kDevice, kOther };
FileKind KindOf(const std::string& path);

// The path of `name` in the current directory at this moment.
std::string InCurrentDirectory(const char* name);

// Removes the temporary files of saves of `path` that a killed process left behind: those no
// running save holds locked.
void RemoveLeftovers(const std::string& path);

// Moves an existing regular file that could not be read to "name.bad" (replacing an older
// one), so the first save of fresh data does not destroy what the user had.
void KeepUnreadableFile(const std::string& path);
