#pragma once
#include <stdexcept>
#include <string>

// Anything that keeps a request from giving a body: no connection, a proxy refusal, a status
// outside 200-299, a broken or oversized transfer, an address libcurl refuses, a stop request,
// a libcurl that cannot be loaded.
class HttpError : public std::runtime_error {
 public:
  // `reason` says it to the user in a few words of Russian (UTF-8).
  explicit HttpError(const std::string& what, std::string reason = "ошибка запроса")
      : std::runtime_error(what), reason_(std::move(reason)) {}

  const std::string& Reason() const { return reason_; }

 private:
  std::string reason_;
};
