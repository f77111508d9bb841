/*
 * Takes a stat snapshot of a path and compares two of them; a failed stat gives the default state,
 * the same as a missing file.
 */
#include "checker/bridge/file_state.h"

bool FileState::operator==(const FileState& other) const {
  return exists == other.exists && inode == other.inode && size == other.size &&
         modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
}

FileState FileStateOf(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return {};
  return {true, info.st_ino, info.st_size, info.st_mtim};
}
