#pragma once
// A checker served on this machine, as the program reaches it: where it listens and the names
// its requests and its topic pages answer to. Both faces of temoscope-checker take these, and a
// setup.dat written for one holds the same names.
#include <functional>
#include <string>

struct ServedChecker {
  std::string host = "127.0.0.1";
  int port = 0;  // 0: any free port
  std::string checkerPath = "/forums/post_test.php";
  std::string postVar = "post_id";
  std::string nameKey = "name";
  std::string repliesKey = "how_many";
  std::string forumPath = "/forums/index.php";
  std::string topicVar = "t";
  std::string forumVar = "f";
  std::string startVar = "st";
  std::string sessionVar = "s";
  // Called with one line per request when set; from the server's threads.
  std::function<void(const std::string&)> log;
};
