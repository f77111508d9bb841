#pragma once
// The names in a folder, to show that nothing was left behind or taken away.
#include <filesystem>
#include <set>
#include <string>

inline std::set<std::string> FolderListing(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(entry.path().filename());
  }
  return names;
}
