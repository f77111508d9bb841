#pragma once
// temoscope-checker run by a test, from a folder of its own that keeps what it writes to stderr.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "listener/child_process.h"
#include "support/temp_dir.h"

class CheckerProgramTest : public testing::Test {
 protected:
  ChildProcess Run(std::vector<std::string> args) {
    args.insert(args.begin(), TEMOSCOPE_CHECKER);
    return ChildProcess(args, folder.File("stderr.txt"));
  }
  std::string Errors() const { return ReadBytes(folder.File("stderr.txt")); }
  TempDir folder;
};
