#pragma once
// A client of the checker's HTTP service that writes its bytes as they are: doubled, malformed
// or endless headers, which no HTTP library sends.
#include <chrono>
#include <string>

// A connection to 127.0.0.1:port.
int Connect(int port);

// What the server sent on a connection, until it closed it or the wait was over.
struct RawAnswer {
  std::string bytes;
  bool closed = false;
};
RawAnswer AnswerWithin(int sock, std::chrono::milliseconds wait);

// Whether the server closed the connection within `wait`, after whatever it sent first.
bool ClosedWithin(int sock, std::chrono::milliseconds wait);

// The status in an answer's first line; 0 when it has none.
int StatusOf(const std::string& answer);

// The status of the answer to `request`, sent whole on a connection of its own.
int StatusFor(int port, const std::string& request);
