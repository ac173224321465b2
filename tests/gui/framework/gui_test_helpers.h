#pragma once

// Shared by the GUI tests: real X input through XTest, and small helpers to run code inside a
// modal loop and to read pixels.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/file.h>

#include <cctype>
#include <cstdlib>
#include <functional>
#include <string>

#include "framework/wnd.h"

// Xlib's short macro names clash with GoogleTest's; they come last and the clashing ones go.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>
#undef None
#undef Bool
#undef Status

namespace gui_test {

inline Display* XDisplay() { return gdk_x11_display_get_xdisplay(gdk_display_get_default()); }

inline void MovePointer(int screenX, int screenY) {
  XTestFakeMotionEvent(XDisplay(), -1, screenX, screenY, 0);
  XFlush(XDisplay());
  framework::PumpFor(80);
}

inline void Button(bool press) {
  XTestFakeButtonEvent(XDisplay(), 1, press ? True : False, 0);
  XFlush(XDisplay());
  framework::PumpFor(60);
}

inline void ClickAt(int screenX, int screenY) {
  MovePointer(screenX, screenY);
  Button(true);
  Button(false);
}

inline void PressKey(KeySym key) {
  const KeyCode code = XKeysymToKeycode(XDisplay(), key);
  XTestFakeKeyEvent(XDisplay(), code, True, 0);
  XFlush(XDisplay());
  framework::PumpFor(40);
  XTestFakeKeyEvent(XDisplay(), code, False, 0);
  XFlush(XDisplay());
  framework::PumpFor(60);
}

inline void PressKeyWith(KeySym modifier, KeySym key) {
  const KeyCode held = XKeysymToKeycode(XDisplay(), modifier);
  XTestFakeKeyEvent(XDisplay(), held, True, 0);
  XFlush(XDisplay());
  framework::PumpFor(30);
  PressKey(key);
  XTestFakeKeyEvent(XDisplay(), held, False, 0);
  XFlush(XDisplay());
  framework::PumpFor(30);
}

// Types ASCII text key by key, with Shift where the keyboard map needs it.
inline void TypeText(const std::string& text) {
  for (const char c : text) {
    // Latin-1 key symbols have the character's own number.
    const auto key = static_cast<KeySym>(static_cast<unsigned char>(c));
    const KeyCode code = XKeysymToKeycode(XDisplay(), key);
    const bool shifted = XkbKeycodeToKeysym(XDisplay(), code, 0, 0) != key;
    if (shifted) {
      PressKeyWith(XK_Shift_L, key);
    } else {
      PressKey(key);
    }
  }
}

// Screen point of a client point of the window.
inline framework::CPoint ScreenPoint(framework::CWnd& window, int x, int y) {
  framework::CPoint point{x, y};
  window.ClientToScreen(&point);
  return point;
}

// The screen's pixel at a point, as 0x00RRGGBB.
inline uint32_t ScreenPixel(int x, int y) {
  GdkWindow* root = gdk_get_default_root_window();
  GdkPixbuf* pixbuf = gdk_pixbuf_get_from_window(root, x, y, 1, 1);
  if (!pixbuf) {
    return 0xFFFFFFFF;
  }
  const guchar* p = gdk_pixbuf_read_pixels(pixbuf);
  const uint32_t value = (p[0] << 16) | (p[1] << 8) | p[2];
  g_object_unref(pixbuf);
  return value;
}

// Waits until the window is on screen and painted at its place: the screen shows what the
// window paints near its bottom edge. Reading the screen queues an X event, which would starve
// GTK's redraw if polled without pause; so the loop runs between the checks.
inline void WaitShown(framework::CWnd& window) {
  framework::CRect rect;
  window.GetWindowRect(&rect);
  const int x = rect.Width() / 2;
  const int y = rect.Height() - 2;
  for (int waited = 0; waited < 4000; waited += 40) {
    framework::PumpFor(40);
    const uint32_t painted = window.PrintClient().GetPixel(x, y) & 0xFFFFFF;
    if (window.IsWindowVisible() && ScreenPixel(rect.left + x, rect.top + y) == painted) {
      break;
    }
  }
  framework::PumpFor(40);
}

// Runs the action once from the main loop after the delay (inside a modal loop too).
inline void RunLater(int milliseconds, std::function<void()> action) {
  auto* copy = new std::function<void()>(std::move(action));
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, milliseconds,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      copy, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

// Tests that show windows or move the one pointer of the display run one process at a time,
// also under ctest -j. The lock is held until the process ends, so that no window of a finished
// test is still on the screen when the next one looks at it.
inline void LockDisplay() {
  static const int lock = [] {
    const char* display = std::getenv("DISPLAY");
    std::string name = "/tmp/vestra-gui-test-";
    for (const char* c = display ? display : ""; *c; ++c) {
      name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    }
    const int fd = open((name + ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0666);
    if (fd >= 0) {
      flock(fd, LOCK_EX);
    }
    return fd;
  }();
  EXPECT_GE(lock, 0);
}

class GuiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LockDisplay();
    // A display under heavy load can refuse a connection for a moment; try a few times.
    bool started = framework::InitFramework();
    for (int attempt = 0; attempt < 5 && !started; ++attempt) {
      g_usleep(300 * 1000);
      started = framework::InitFramework();
    }
    ASSERT_TRUE(started) << "no X display";
  }
};

}  // namespace gui_test
