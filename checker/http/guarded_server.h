#pragma once
// A cpp-httplib server that no client can hold: each request's headers must arrive within a few
// seconds of the connection or of the request's first byte, connections beyond a cap are closed
// at once, and the port is this server's alone.
#include <httplib.h>

class GuardedServer final : public httplib::Server {
 public:
  GuardedServer();
  // Once bound: the library listens with a queue of 5, so a burst of connections waits in the
  // kernel for SYN retries, seconds each, before the cap or the deadlines can see them.
  void WidenBacklog();

 private:
  bool process_and_close_socket(socket_t sock) override;
};
