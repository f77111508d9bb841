// static-forum ROOT: a forum engine stand-in for the end-to-end tests. Answers GET of a path
// with the file of that path under ROOT, read at each request so a test can change it, and 404
// otherwise. Prints "listening on URL" once it serves; ends on SIGTERM.
#include <httplib.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <string>

#include "support/temp_dir.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: static-forum ROOT\n";
    return 2;
  }
  const std::filesystem::path root = std::filesystem::canonical(argv[1]);
  httplib::Server server;
  server.set_tcp_nodelay(true);
  server.Get(".*", [&root](const httplib::Request& request, httplib::Response& response) {
    const auto file = std::filesystem::weakly_canonical(root / request.path.substr(1));
    const bool inside = file.string().rfind(root.string() + "/", 0) == 0;
    if (!inside || !std::filesystem::is_regular_file(file)) {
      response.status = 404;
      response.set_content("Not Found", "text/plain");
      return;
    }
    response.set_content(ReadBytes(file.string()), "application/json; charset=utf-8");
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  if (port < 0) return 1;
  signal(SIGTERM, [](int) { _exit(0); });
  std::cout << "listening on http://127.0.0.1:" << port << std::endl;
  server.listen_after_bind();
  return 0;
}
