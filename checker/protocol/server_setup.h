#pragma once
// A program folder set up to ask a checker: setup.dat pointing at it, written by the program's
// own record code.
#include <filesystem>
#include <string>

#include "checker/protocol/served_checker.h"
#include "records/setup_data.h"

// The current directory is `folder`, created if needed, until this goes, however the writing
// ends.
class InFolder final {
 public:
  explicit InFolder(const std::string& folder);
  ~InFolder();
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

 private:
  std::filesystem::path previous_;
};

// The checker's and the forum pages' addresses and names, for the checker at `baseUrl`.
void PointAtChecker(SSetupData& setup, const std::string& baseUrl, const ServedChecker& checker);

// Saves setup.dat in the current directory; throws std::runtime_error when it cannot.
void SaveSetupHere(SSetupData& setup);

// Creates `folder` if needed and writes setup.dat there pointing at the checker at `baseUrl`.
// Every other setting of a setup.dat already there is kept: they are the user's. Throws
// std::runtime_error when the file cannot be written.
void WriteSetupFolder(const std::string& folder, const std::string& baseUrl,
                      const ServedChecker& checker);
