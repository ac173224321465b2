// vestra-fake-game: stands in for the game client. It opens one top-level X11 window with the
// client's class and title and keeps it open until it is killed or the window is closed, so that
// the running-game check can be exercised without the game.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace {

// The same name is used below as both the instance and the class part of WM_CLASS.
constexpr const char* kDefaultClass = "LaunchUnrealUWindowsClient";
constexpr const char* kDefaultTitle = "剑灵";  // UTF-8, as _NET_WM_NAME wants it

void PrintUsage(std::FILE* out) {
  std::fprintf(out,
               "usage: vestra-fake-game [--class NAME] [--title TEXT] [--framed] [--legacy-title]\n"
               "Opens a window with the game client's class and title (or the ones given,\n"
               "the title in UTF-8) on $DISPLAY, prints its window id, and stays until killed.\n"
               "  --framed        put the window inside two frame windows, as a reparenting\n"
               "                  window manager does\n"
               "  --legacy-title  set only WM_NAME, as a Latin-1 STRING, and no _NET_WM_NAME\n");
}

// Interns both atoms, creating them if absent, and replaces the property with the raw UTF-8 bytes
// as 8-bit UTF8_STRING data; the length passed is the byte count, not the character count.
void SetUtf8Property(Display* display, Window window, const char* name, const std::string& text) {
  const Atom property = XInternAtom(display, name, False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  XChangeProperty(display, window, property, utf8, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(text.data()),
                  static_cast<int>(text.size()));
}

}  // namespace

int main(int argc, char** argv) {
  std::string className = kDefaultClass;
  std::string title = kDefaultTitle;
  bool framed = false;
  bool legacyTitle = false;
  // Flags may come in any order, and a repeated --class or --title overrides the earlier one.
  // Anything unknown ends the program with status 2.
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--help" || argument == "-h") {
      PrintUsage(stdout);
      return 0;
    }
    if (argument == "--framed" || argument == "--legacy-title") {
      (argument == "--framed" ? framed : legacyTitle) = true;
      continue;
    }
    // A --class or --title given as the last argument has no value; it falls through to the
    // bad-argument message.
    if ((argument == "--class" || argument == "--title") && i + 1 < argc) {
      (argument == "--class" ? className : title) = argv[++i];
      continue;
    }
    std::fprintf(stderr, "vestra-fake-game: bad argument '%s'\n", argv[i]);
    PrintUsage(stderr);
    return 2;
  }

  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "vestra-fake-game: cannot open the X display (is DISPLAY set?)\n");
    return 1;
  }
  const int screen = DefaultScreen(display);
  Window parent = RootWindow(display, screen);
  // Each pass creates a black 340x220 window inside the previous parent and maps it. The client
  // window then sits two levels below the root rather than directly under it.
  if (framed) {
    for (int level = 0; level < 2; ++level) {
      parent = XCreateSimpleWindow(display, parent, 0, 0, 340, 220, 0, BlackPixel(display, screen),
                                   BlackPixel(display, screen));
      XMapWindow(display, parent);
    }
  }
  // A 320x200 window with a black border and a white background.
  const Window window = XCreateSimpleWindow(
      display, parent, 0, 0, 320, 200, 0, BlackPixel(display, screen), WhitePixel(display, screen));
  XClassHint classHint;
  classHint.res_name = className.data();
  classHint.res_class = className.data();
  XSetClassHint(display, window, &classHint);
  // XStoreName writes WM_NAME as a STRING. The default path writes both WM_NAME and _NET_WM_NAME
  // as UTF8_STRING, so either property yields the title.
  if (legacyTitle) {
    XStoreName(display, window, title.c_str());
  } else {
    SetUtf8Property(display, window, "_NET_WM_NAME", title);
    SetUtf8Property(display, window, "WM_NAME", title);
  }
  // With WM_DELETE_WINDOW announced, closing the window arrives as a ClientMessage the loop below
  // can act on.
  Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(display, window, &deleteWindow, 1);
  XMapWindow(display, window);
  // XSync waits until the server has processed the creation, properties and mapping, so the window
  // can be looked up as soon as its id is printed.
  XSync(display, False);

  // The id is printed in decimal. Flushing is needed because stdout to a pipe is fully buffered
  // and the program then blocks in the event loop.
  std::printf("%lu\n", static_cast<unsigned long>(window));
  std::fflush(stdout);

  // Only a delete-window client message ends the loop; every other event is read and dropped.
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == ClientMessage && static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow) {
      break;
    }
  }
  XDestroyWindow(display, window);
  XCloseDisplay(display);
  return 0;
}
