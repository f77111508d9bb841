// Starts a program and reports how long it took until a window with the given title was mapped,
// taken from the X server's own MapNotify event rather than by polling, and the program's peak
// memory one second later. Then ends the program with SIGTERM.
//
// usage: window_wait TITLE PROGRAM [ARGS...]
// prints: map_ms=<milliseconds> hwm_kb=<VmHWM> rss_kb=<VmRSS>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kGiveUpAfter = std::chrono::seconds(60);
constexpr auto kSettleTime = std::chrono::seconds(1);

xcb_atom_t Atom(xcb_connection_t* x, const char* name) {
  std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> reply(
      xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, std::strlen(name), name), nullptr), &free);
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

std::string TextProperty(xcb_connection_t* x, xcb_window_t window, xcb_atom_t property) {
  std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> reply(
      xcb_get_property_reply(
          x, xcb_get_property(x, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr),
      &free);
  if (!reply || reply->format != 8) return {};
  return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                     xcb_get_property_value_length(reply.get()));
}

// The first line of /proc/PID/status starting with `field`, e.g. "VmHWM:   51234 kB" → 51234.
long StatusKilobytes(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(field.size()));
  }
  return -1;
}

pid_t Launch(char** argv) {
  const pid_t pid = fork();
  if (pid == 0) {
    execvp(argv[0], argv);
    std::perror(argv[0]);
    _exit(127);
  }
  return pid;
}

// Waits for the MapNotify of a window titled `title`; none when the program ends first or never
// shows it.
std::optional<Clock::time_point> WaitForMap(xcb_connection_t* x, pid_t pid,
                                            const std::string& title) {
  const xcb_atom_t netName = Atom(x, "_NET_WM_NAME");
  const auto deadline = Clock::now() + kGiveUpAfter;
  pollfd events{xcb_get_file_descriptor(x), POLLIN, 0};
  while (Clock::now() < deadline) {
    while (xcb_generic_event_t* event = xcb_poll_for_event(x)) {
      const auto arrived = Clock::now();
      const bool mapped = (event->response_type & 0x7f) == XCB_MAP_NOTIFY;
      const xcb_window_t window = reinterpret_cast<xcb_map_notify_event_t*>(event)->window;
      free(event);
      if (mapped && (TextProperty(x, window, netName) == title ||
                     TextProperty(x, window, XCB_ATOM_WM_NAME) == title)) {
        return arrived;
      }
    }
    if (xcb_connection_has_error(x) || waitpid(pid, nullptr, WNOHANG) == pid) return std::nullopt;
    poll(&events, 1, 100);
  }
  return std::nullopt;
}

void End(pid_t pid) {
  kill(pid, SIGTERM);
  for (int tries = 0; tries < 100; ++tries) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: window_wait TITLE PROGRAM [ARGS...]\n");
    return 2;
  }
  const std::string title = argv[1];
  xcb_connection_t* x = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(x)) {
    std::fprintf(stderr, "window_wait: no X display\n");
    return 1;
  }
  // Without a window manager every top-level window is a child of the root window, so the root's
  // substructure events name each one as it is mapped. Asked for before the program starts.
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
  const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  free(xcb_request_check(x,
                         xcb_change_window_attributes_checked(x, root, XCB_CW_EVENT_MASK, &mask)));

  const auto start = Clock::now();
  const pid_t pid = Launch(argv + 2);
  const auto mapped = WaitForMap(x, pid, title);
  int result = 1;
  if (mapped) {
    std::this_thread::sleep_for(kSettleTime);
    std::printf("map_ms=%.1f hwm_kb=%ld rss_kb=%ld\n",
                std::chrono::duration<double, std::milli>(*mapped - start).count(),
                StatusKilobytes(pid, "VmHWM:"), StatusKilobytes(pid, "VmRSS:"));
    result = 0;
  } else {
    std::fprintf(stderr, "window_wait: no window titled \"%s\" appeared\n", title.c_str());
  }
  End(pid);
  xcb_disconnect(x);
  return result;
}
