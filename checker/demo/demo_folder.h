#pragma once
// A ready folder for trying Temoscope against a running checker: setup.dat pointing at it and
// posts.dat watching every topic it knows, written by the program's own record code.
#include <string>

#include "checker/demo/checker_server.h"

// Creates `folder` if needed. Topics without a title or a readable count are left out, as the
// add command would refuse them. The current directory is the same afterwards. Throws
// std::runtime_error when a file cannot be written.
void WriteDemoFolder(const std::string& folder, const std::string& baseUrl,
                     const CheckerOptions& options, const TopicTable& topics);
