#pragma once
// What a file looks like from outside, so that it is read again only once it changed: replaced
// (a new inode), written, or gone.
#include <sys/stat.h>

#include <string>

struct FileState {
  bool exists = false;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  bool operator==(const FileState& other) const;
};

FileState FileStateOf(const std::string& path);
