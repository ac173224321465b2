/*
 * Finds a top-level X11 window by class name and title, for a display reached through a libX11
 * that is loaded with dlopen on first use. Each FindWindow call opens its own DisplayConnection,
 * which ignores X errors while it is open. It walks the root window's children down through
 * window-manager frames to collect the client windows that carry WM_CLASS. It then returns the
 * first client whose WM_CLASS piece and converted title both match, letter case ignored.
 */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/code_page.h"
#include "platform/game_window.h"
#include "platform/wine_windows_posix.h"

// libX11 is loaded when first needed rather than linked, so that programs which never look for a
// window do not need an X library, and a machine without one simply finds no window.
namespace platform {
namespace {

// Each pointer stays null when the library or that symbol is missing; FindWindow checks Loaded
// before making any call through them.
struct XlibFunctions {
  decltype(&XOpenDisplay) openDisplay = nullptr;
  decltype(&XCloseDisplay) closeDisplay = nullptr;
  decltype(&XDefaultRootWindow) defaultRootWindow = nullptr;
  decltype(&XInternAtom) internAtom = nullptr;
  decltype(&XGetWindowProperty) getWindowProperty = nullptr;
  decltype(&XQueryTree) queryTree = nullptr;
  decltype(&XFree) free = nullptr;
  decltype(&XSetErrorHandler) setErrorHandler = nullptr;
  decltype(&XSync) sync = nullptr;

  bool Loaded() const {
    return openDisplay && closeDisplay && defaultRootWindow && internAtom && getWindowProperty &&
           queryTree && free && setErrorHandler && sync;
  }
};

template <typename Function>
void LoadSymbol(void* library, const char* name, Function& function) {
  // dlsym yields null for a symbol it cannot find, which leaves the field null and makes Loaded
  // false.
  function = reinterpret_cast<Function>(dlsym(library, name));
}

XlibFunctions LoadXlib() {
  XlibFunctions functions;
  // RTLD_NOW resolves every symbol at once. The handle is never closed, so the pointers stay
  // usable for the life of the process.
  void* library = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    return functions;
  }
  LoadSymbol(library, "XOpenDisplay", functions.openDisplay);
  LoadSymbol(library, "XCloseDisplay", functions.closeDisplay);
  LoadSymbol(library, "XDefaultRootWindow", functions.defaultRootWindow);
  LoadSymbol(library, "XInternAtom", functions.internAtom);
  LoadSymbol(library, "XGetWindowProperty", functions.getWindowProperty);
  LoadSymbol(library, "XQueryTree", functions.queryTree);
  LoadSymbol(library, "XFree", functions.free);
  LoadSymbol(library, "XSetErrorHandler", functions.setErrorHandler);
  LoadSymbol(library, "XSync", functions.sync);
  return functions;
}

const XlibFunctions& Xlib() {
  // A function-local static, so the library is loaded once, on the first call; a failed load is
  // not tried again.
  static const XlibFunctions functions = LoadXlib();
  return functions;
}

// A window may vanish while we walk the tree; its BadWindow errors must not end the process.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// Opens the display named by $DISPLAY and keeps IgnoreXError installed while the connection lives;
// the handler that was installed before is put back on destruction.
class DisplayConnection {
 public:
  DisplayConnection() : display_(Xlib().openDisplay(nullptr)) {
    if (display_ != nullptr) {
      // The handler is only swapped when the display opened, so the destructor restores nothing
      // for a failed connection.
      previousHandler_ = Xlib().setErrorHandler(IgnoreXError);
    }
  }
  ~DisplayConnection() {
    if (display_ != nullptr) {
      // Sync first, so errors for requests still in flight arrive while IgnoreXError is installed
      // and not after the old handler returns.
      Xlib().sync(display_, False);
      Xlib().setErrorHandler(previousHandler_);
      Xlib().closeDisplay(display_);
    }
  }
  DisplayConnection(const DisplayConnection&) = delete;
  DisplayConnection& operator=(const DisplayConnection&) = delete;

  Display* get() const { return display_; }

 private:
  Display* display_;
  XErrorHandler previousHandler_ = nullptr;
};

struct TextProperty {
  Atom type = None;
  std::string bytes;
};

// Returns the property's bytes and type only for 8-bit data; a missing property reports format 0
// and so yields no result.
std::optional<TextProperty> ReadTextProperty(Display* display, Window window, Atom property) {
  Atom actualType = None;
  int format = 0;
  unsigned long itemCount = 0;
  unsigned long bytesAfter = 0;
  unsigned char* data = nullptr;
  // The length is counted in 32-bit units, so at most 16384 bytes are read and the rest of a
  // longer value is dropped; False keeps the property in place.
  const int status =
      Xlib().getWindowProperty(display, window, property, 0, 4096, False, AnyPropertyType,
                               &actualType, &format, &itemCount, &bytesAfter, &data);
  if (status != Success || data == nullptr) {
    return std::nullopt;
  }
  std::optional<TextProperty> result;
  if (format == 8) {
    result = TextProperty{actualType, std::string(reinterpret_cast<char*>(data), itemCount)};
  }
  // The buffer is freed after copying, whatever the format was.
  Xlib().free(data);
  return result;
}

struct WindowAtoms {
  Atom wmClass;
  Atom wmName;
  Atom netWmName;
  Atom utf8String;
};

std::string Utf8ToSystem(std::string_view utf8) {
  std::string converted;
  ConvertCodePage(kCodePageUtf8, kCodePageAnsi, utf8, converted);
  return converted;
}

// A Latin-1 byte equals its UTF-16 code unit, so each byte is widened as unsigned (0xE9 becomes
// U+00E9) before converting to the system code page.
std::string Latin1ToSystem(std::string_view latin1) {
  std::u16string wide;
  for (const char c : latin1) {
    wide += static_cast<char16_t>(static_cast<unsigned char>(c));
  }
  std::string converted;
  WideToMultiByte(kCodePageAnsi, wide, converted);
  return converted;
}

// The title in the system code page: _NET_WM_NAME first, as modern clients set it, then WM_NAME.
std::optional<std::string> ReadTitle(Display* display, Window window, const WindowAtoms& atoms) {
  if (auto name = ReadTextProperty(display, window, atoms.netWmName)) {
    return Utf8ToSystem(name->bytes);
  }
  auto name = ReadTextProperty(display, window, atoms.wmName);
  if (!name) {
    return std::nullopt;
  }
  // A WM_NAME typed UTF8_STRING is decoded as UTF-8; any other type takes the Latin-1 path.
  if (name->type == atoms.utf8String) {
    return Utf8ToSystem(name->bytes);
  }
  return Latin1ToSystem(name->bytes);
}

// WM_CLASS holds the instance name and the class name, each ending in a zero byte; either may carry
// the class a Windows program registered.
bool ClassMatches(std::string_view wmClass, std::string_view className) {
  // For "a\0B\0" the pieces "a" and "B" are compared. The final zero moves start to size(), so no
  // empty piece is tested, and a value lacking that zero still has its last piece compared.
  std::size_t start = 0;
  while (start < wmClass.size()) {
    std::size_t end = wmClass.find('\0', start);
    if (end == std::string_view::npos) {
      end = wmClass.size();
    }
    if (EqualsIgnoringCase(wmClass.substr(start, end - start), className)) {
      return true;
    }
    start = end + 1;
  }
  return false;
}

std::vector<Window> ChildWindows(Display* display, Window parent) {
  Window root = None;
  Window parentOfParent = None;
  Window* children = nullptr;
  unsigned int childCount = 0;
  std::vector<Window> result;
  // A zero status, for example for a window that vanished, gives an empty list; the error itself
  // goes to IgnoreXError.
  if (Xlib().queryTree(display, parent, &root, &parentOfParent, &children, &childCount) == 0) {
    return result;
  }
  // With no children the array may be null, and there is then nothing to free.
  if (children != nullptr) {
    result.assign(children, children + childCount);
    Xlib().free(children);
  }
  return result;
}

// Window managers wrap each client's top-level window in frames of their own; the client window is
// the first one down the tree that carries WM_CLASS.
constexpr int kMaxFrameDepth = 3;

// Depth starts at 1 for a top-level window, so children at depth 2 and grandchildren at depth 3
// are checked but depth 3 is not descended. On each branch the search stops at the first window
// that has WM_CLASS.
void CollectClientWindows(Display* display, Window window, const WindowAtoms& atoms, int depth,
                          std::vector<Window>& clients) {
  if (ReadTextProperty(display, window, atoms.wmClass)) {
    clients.push_back(window);
    return;
  }
  if (depth >= kMaxFrameDepth) {
    return;
  }
  for (const Window child : ChildWindows(display, window)) {
    CollectClientWindows(display, child, atoms, depth + 1, clients);
  }
}

}  // namespace

WindowHandle FindWindow(std::string_view className, std::string_view title) {
  if (const WindowHandle own = FindOwnWindow(className, title); own != 0) {
    return own;
  }
  if (!Xlib().Loaded()) {
    return 0;
  }
  // The connection lives for the whole search, so every return below closes it.
  const DisplayConnection connection;
  Display* display = connection.get();
  if (display == nullptr) {
    return 0;
  }
  // False asks the server to create any atom that does not exist yet, so each field holds a usable
  // atom.
  const WindowAtoms atoms{Xlib().internAtom(display, "WM_CLASS", False),
                          Xlib().internAtom(display, "WM_NAME", False),
                          Xlib().internAtom(display, "_NET_WM_NAME", False),
                          Xlib().internAtom(display, "UTF8_STRING", False)};
  std::vector<Window> clients;
  for (const Window topLevel : ChildWindows(display, Xlib().defaultRootWindow(display))) {
    CollectClientWindows(display, topLevel, atoms, 1, clients);
  }
  // Clients are tried in tree order and the first one matching both class and title wins.
  for (const Window client : clients) {
    const auto wmClass = ReadTextProperty(display, client, atoms.wmClass);
    if (!wmClass || !ClassMatches(wmClass->bytes, className)) {
      continue;
    }
    const auto windowTitle = ReadTitle(display, client, atoms);
    if (windowTitle && EqualsIgnoringCase(*windowTitle, title)) {
      return static_cast<WindowHandle>(client);
    }
  }
  return 0;
}

// The UTF-8 title is converted to the system code page because ReadTitle returns titles in that
// form.
bool IsGameRunning() {
  std::string title;
  ConvertCodePage(kCodePageUtf8, kCodePageAnsi, kGameWindowTitleUtf8, title);
  // Under Wine the client's X11 window carries the process name as WM_CLASS, so only the prefix
  // itself can tell its Win32 class.
  return FindWindow(kGameWindowClass, title) != 0 ||
         posix::WinePrefixHasWindow(kGameWindowClass, title);
}

}  // namespace platform
