// send-window-close NAME: asks the top-level window titled NAME to close, with the message a
// window manager sends when its close button is pressed (WM_DELETE_WINDOW). The display is
// taken from DISPLAY. Exit status 0 when the message was sent, 1 when no such window exists.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The first window under `parent`, depth first, whose name is `name`; 0 when none.
Window FindByName(Display* display, Window parent, const char* name) {
  char* windowName = nullptr;
  if (XFetchName(display, parent, &windowName) != 0 && windowName != nullptr) {
    const bool same = std::strcmp(windowName, name) == 0;
    XFree(windowName);
    if (same) return parent;
  }
  Window root = 0;
  Window up = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, parent, &root, &up, &children, &count) == 0) return 0;
  Window found = 0;
  for (unsigned int i = 0; i < count && found == 0; ++i) found = FindByName(display, children[i], name);
  if (children != nullptr) XFree(children);
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: send-window-close NAME | 0xWINDOWID\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "send-window-close: cannot open the display\n");
    return 2;
  }
  // A window id ("0x...", as xwininfo writes it) names one window where several bear one name.
  const bool byId = std::strncmp(argv[1], "0x", 2) == 0;
  const Window target = byId ? static_cast<Window>(std::strtoul(argv[1], nullptr, 16))
                             : FindByName(display, DefaultRootWindow(display), argv[1]);
  if (target == 0) {
    std::fprintf(stderr, "send-window-close: no window named '%s'\n", argv[1]);
    XCloseDisplay(display);
    return 1;
  }
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = target;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, target, False, NoEventMask, &event);
  XCloseDisplay(display);
  return 0;
}
