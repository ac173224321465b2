#pragma once

// The program run as a real process from a copy in a temporary program folder, with
// vestra-server serving a demo world, and its windows seen the way another X client sees them.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xatom.h>
#include "../framework/gui_test_helpers.h"
#include "support/child_process.h"
#include "support/object_namespace.h"
#include "support/service_peer.h"
#include "support/temp_folder.h"

namespace app_test {

// A top-level X window: its id and where it is on the screen.
struct ScreenWindow {
  uint32_t id = 0;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool viewable = false;
};

// The top-level windows that the process with this id owns and titles so (any title when the
// title is empty), bottom of the stack first; its unmapped windows too.
// Windows of other programs may go while they are looked at; their errors are ignored.
class IgnoredXErrors {
 public:
  IgnoredXErrors() { gdk_x11_display_error_trap_push(gdk_display_get_default()); }
  ~IgnoredXErrors() { gdk_x11_display_error_trap_pop_ignored(gdk_display_get_default()); }
  IgnoredXErrors(const IgnoredXErrors&) = delete;
  IgnoredXErrors& operator=(const IgnoredXErrors&) = delete;
};

inline std::vector<ScreenWindow> WindowsOf(pid_t pid, const std::string& title) {
  const IgnoredXErrors ignored;
  Display* display = gui_test::XDisplay();
  const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
  ::Window root = 0;
  ::Window parent = 0;
  ::Window* children = nullptr;
  unsigned count = 0;
  std::vector<ScreenWindow> found;
  XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
  for (unsigned i = 0; i < count; ++i) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* value = nullptr;
    if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                           &items, &after, &value) != 0 ||
        value == nullptr) {
      continue;
    }
    const auto owner = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(value));
    XFree(value);
    // The toolkit gives the title in UTF-8 as _NET_WM_NAME.
    unsigned char* name = nullptr;
    const bool named =
        XGetWindowProperty(display, children[i], XInternAtom(display, "_NET_WM_NAME", False), 0,
                           1024, False, XInternAtom(display, "UTF8_STRING", False), &type, &format,
                           &items, &after, &name) == 0 &&
        name != nullptr;
    const bool matches = title.empty() || (named && title == reinterpret_cast<const char*>(name));
    if (name) {
      XFree(name);
    }
    XWindowAttributes attributes{};
    if (owner != pid || !matches || !XGetWindowAttributes(display, children[i], &attributes)) {
      continue;
    }
    found.push_back({static_cast<uint32_t>(children[i]), attributes.x, attributes.y,
                     attributes.width, attributes.height, attributes.map_state == IsViewable});
  }
  XFree(children);
  return found;
}

// The highest of the viewable top-level windows of the screen.
inline uint32_t TopmostViewableWindow() {
  const IgnoredXErrors ignored;
  Display* display = gui_test::XDisplay();
  ::Window root = 0;
  ::Window parent = 0;
  ::Window* children = nullptr;
  unsigned count = 0;
  uint32_t top = 0;
  XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
  for (unsigned i = 0; i < count; ++i) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, children[i], &attributes) &&
        attributes.map_state == IsViewable) {
      top = static_cast<uint32_t>(children[i]);
    }
  }
  XFree(children);
  return top;
}

template <typename Condition>
bool WaitFor(Condition condition, int milliseconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    framework::PumpFor(50);
  }
  return true;
}

// A demo world served by vestra-server and a copy of the program in a fresh program folder.
class ProgramTest : public gui_test::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    const testing_support::RunResult made =
        testing_support::RunProgram({VESTRA_DEMO_WORLD_PROGRAM, world()});
    ASSERT_EQ(made.exitCode, 0);
    server_.emplace(world() + "server", folder_ / "server.log");
    ASSERT_TRUE(server_->started());
    std::filesystem::create_directories(programFolder());
    std::filesystem::copy_file(VESTRA_PROGRAM, program());
  }

  std::string world() const { return folder_ / "world/"; }
  std::string programFolder() const { return folder_ / "program/"; }
  std::string program() const { return programFolder() + "vestra"; }
  std::string log() const { return folder_ / "vestra.log"; }

  testing_support::EnvironmentChanges Environment() const {
    return {{"VESTRA_SERVICE_URL", server_->serviceUrl()}, {"VESTRA_HOME", std::nullopt}};
  }

  // Starts the program; the arguments follow its name.
  bool Start(testing_support::ChildProcess& child, std::vector<std::string> arguments = {}) {
    arguments.insert(arguments.begin(), program());
    return child.Start(arguments, log(), Environment());
  }

  // The program's main window once it is on the screen.
  std::optional<ScreenWindow> MainWindowOf(pid_t pid, int milliseconds = 30000) {
    std::optional<ScreenWindow> main;
    WaitFor(
        [&] {
          for (const ScreenWindow& window : WindowsOf(pid, "Vestra")) {
            if (window.viewable && window.width > 100) {
              main = window;
            }
          }
          return main.has_value();
        },
        milliseconds);
    return main;
  }

  testing_support::PrivateObjectNamespace namespace_;
  testing_support::TempFolder folder_;
  std::optional<testing_support::ServicePeer> server_;
};

}  // namespace app_test
