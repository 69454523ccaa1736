// Measures the time from a program's start to its first painted window on an X server,
// from the outside: the program is run unchanged. The probe watches the root window for
// new top-level windows, asks the DAMAGE extension to report when anything is drawn into
// one, and starts the program; the first drawing into a window of the program is its
// first paint.
//
//   first_paint_probe [--close] -- program [arguments]
//
// Prints the time to the first paint in microseconds. Then, by default, the program is
// killed; with --close its window is asked to close as a user would close it
// (WM_DELETE_WINDOW), so that it ends normally (and /usr/bin/time running it can report
// its memory). Either way the probe waits for the program to end.
#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

namespace {

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  const xcb_atom_t atom = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
  std::free(reply);
  return atom;
}

void CloseWindow(xcb_connection_t* c, xcb_window_t window) {
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = window;
  event.type = Atom(c, "WM_PROTOCOLS");
  event.data.data32[0] = Atom(c, "WM_DELETE_WINDOW");
  event.data.data32[1] = XCB_CURRENT_TIME;
  xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
  xcb_flush(c);
}

int Usage() {
  std::fprintf(stderr, "usage: first_paint_probe [--close] -- program [arguments]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool close = false;
  int first = 1;
  for (; first < argc; ++first) {
    if (std::strcmp(argv[first], "--close") == 0) {
      close = true;
    } else if (std::strcmp(argv[first], "--") == 0) {
      ++first;
      break;
    } else {
      return Usage();
    }
  }
  if (first >= argc) return Usage();

  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) {
    std::fprintf(stderr, "first_paint_probe: no X display\n");
    return 2;
  }
  const xcb_query_extension_reply_t* damage = xcb_get_extension_data(c, &xcb_damage_id);
  if (!damage || !damage->present) {
    std::fprintf(stderr, "first_paint_probe: the X server has no DAMAGE extension\n");
    return 2;
  }
  std::free(xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), nullptr));
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
  xcb_flush(c);

  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child < 0) return 2;
  if (child == 0) {
    setpgid(0, 0);
    execvp(argv[first], argv + first);
    std::perror(argv[first]);
    _exit(127);
  }
  setpgid(child, child);

  // Waits for events in slices, so that a program that ends or never paints is noticed.
  std::set<xcb_window_t> windows;
  xcb_window_t painted = XCB_WINDOW_NONE;
  const auto deadline = start + std::chrono::seconds(60);
  pollfd x{xcb_get_file_descriptor(c), POLLIN, 0};
  while (painted == XCB_WINDOW_NONE) {
    while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
      const uint8_t type = event->response_type & 0x7f;
      if (type == XCB_CREATE_NOTIFY) {
        const auto* created = reinterpret_cast<xcb_create_notify_event_t*>(event);
        if (created->parent == root && windows.insert(created->window).second) {
          xcb_damage_create(c, xcb_generate_id(c), created->window,
                            XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
          xcb_flush(c);
        }
      } else if (type == damage->first_event + XCB_DAMAGE_NOTIFY) {
        const auto* notify = reinterpret_cast<xcb_damage_notify_event_t*>(event);
        if (painted == XCB_WINDOW_NONE && windows.count(notify->drawable))
          painted = notify->drawable;
      }
      std::free(event);
    }
    if (painted != XCB_WINDOW_NONE) break;
    if (xcb_connection_has_error(c)) {
      std::fprintf(stderr, "first_paint_probe: lost the X connection\n");
      kill(-child, SIGKILL);
      return 2;
    }
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) {
      std::fprintf(stderr, "first_paint_probe: %s ended before it painted a window\n", argv[first]);
      return 2;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      std::fprintf(stderr, "first_paint_probe: no window painted within 60 s\n");
      kill(-child, SIGKILL);
      return 2;
    }
    poll(&x, 1, 20);
  }
  const auto elapsed = std::chrono::steady_clock::now() - start;
  std::printf("%lld\n",
              static_cast<long long>(
                  std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count()));
  std::fflush(stdout);

  if (!close) {
    kill(-child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    return 0;
  }
  CloseWindow(c, painted);
  int status = 0;
  waitpid(child, &status, 0);
  xcb_disconnect(c);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
