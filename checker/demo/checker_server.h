#pragma once
// temoscope-checker: a stand-in for the forum's checker script and topic pages, for the demo and
// the tests. Answers in Windows-1251, as the forum does.
#include <cstdint>
#include <mutex>
#include <random>
#include <string>

#include "checker/demo/topic_table.h"
#include "checker/http/http_service.h"
#include "checker/protocol/served_checker.h"

// The demo's checker: the topics it knows come from a file.
struct CheckerOptions : ServedChecker {
  std::string topicsFile;
};

class CheckerServer final {
 public:
  // Reads the topics file; throws TopicsFileError.
  explicit CheckerServer(CheckerOptions options);
  ~CheckerServer();
  CheckerServer(const CheckerServer&) = delete;
  CheckerServer& operator=(const CheckerServer&) = delete;

  // Binds and serves on a thread of its own; throws std::runtime_error when it cannot bind.
  void Start() { http_.Start(); }
  void Stop() { http_.Stop(); }
  int Port() const { return http_.Port(); }
  // "http://host:port", the start of every address this server answers.
  std::string BaseUrl() const { return http_.BaseUrl(); }
  const CheckerOptions& Options() const { return options_; }
  // Every request received so far, counted before it is answered.
  uint64_t RequestCount() const { return http_.RequestCount(); }

  // The current table, after picking up a changed topics file.
  TopicTable Topics();
  // One step of simulated forum life, in memory only; the file stays as it is.
  std::string SimulateTick(std::mt19937& random);

 private:
  void AnswerChecker(const httplib::Request& request, httplib::Response& response);
  void AnswerForum(const httplib::Request& request, httplib::Response& response);
  // The topic, if the forum has it now.
  std::optional<Topic> FindTopic(const std::string& id);
  void RefreshTable();

  CheckerOptions options_;
  HttpService http_;
  std::mutex tableLock_;
  TopicsFile file_;
  TopicTable table_;
};
