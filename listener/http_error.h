#pragma once
#include <stdexcept>

// Anything that keeps a request from giving a body: no connection, a proxy refusal, a status
// outside 200-299, a broken or oversized transfer, an address libcurl refuses, a stop request,
// a libcurl that cannot be loaded.
class HttpError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
