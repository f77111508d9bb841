/*
 * Scans /proc/self/maps line by line and stops at the first line containing the name.
 */
#include "support/mapped_libraries.h"

#include <fstream>
#include <string>

bool LibraryIsMapped(std::string_view name) {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    if (line.find(name) != std::string::npos) return true;
  }
  return false;
}
