/*
 * Checks that a dialog's minimised, shown and stacking state stays in step with what the X server
 * reports. Each test makes dialogs from the hidden popup template, takes their native X window
 * ids, and watches or changes them through OutsideView, a second X connection that acts the way a
 * window manager or another process would. PumpUntil and PumpFor keep the toolkit loop running
 * while waiting, so server events reach the dialog before each check. RequestedDialog counts show
 * requests, so a request sent by native id can be traced to the window that got it.
 */
#include <vector>

#include "framework/dialog.h"
#include "framework/window_state.h"
#include "gui_test_helpers.h"

namespace {

using namespace framework;
using gui_test::GuiTest;

// The style lacks WS_VISIBLE, so a dialog made from this template stays unmapped until a test
// shows it.
constexpr resources::DialogTemplate kForm{9301, WS_POPUP, 200, 120, "State", {}};

// Counts the show requests that reach it.
class RequestedDialog : public CDialog {
 public:
  RequestedDialog() { InitModalIndirect(&kForm); }
  int showRequests = 0;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // Show requests return 0 here and never reach CDialog::WindowProc, so only the counter sees
    // them.
    if (message == ShowRequestMessage()) {
      ++showRequests;
      return 0;
    }
    return CDialog::WindowProc(message, wParam, lParam);
  }
};

// The window as another X client (a window manager, another process) sees it.
struct OutsideView {
  // A connection separate from the toolkit's, to the display named by the environment; it is
  // closed when the view goes out of scope.
  Display* display = XOpenDisplay(nullptr);
  ~OutsideView() { XCloseDisplay(display); }
  bool Viewable(uint32_t window) {
    XWindowAttributes attributes{};
    // A window counts as viewable only when its attributes can be read and it is mapped along with
    // all its ancestors.
    return XGetWindowAttributes(display, window, &attributes) != 0 &&
           attributes.map_state == IsViewable;
  }
  // What a window manager does when it minimises a window.
  void Unmap(uint32_t window) {
    XUnmapWindow(display, window);
    // The flush sends the request at once; otherwise it could wait in this connection's buffer
    // while the test pumps the other one.
    XFlush(display);
  }
  void Map(uint32_t window) {
    XMapWindow(display, window);
    XFlush(display);
  }
};

class WindowStateTest : public GuiTest {};

TEST_F(WindowStateTest, WindowManagerMinimiseAndRestoreAreTracked) {
  RequestedDialog dialog;
  ASSERT_TRUE(dialog.CreateIndirect(&kForm));
  dialog.ShowWindow(SW_SHOW);
  gui_test::WaitShown(dialog);
  const uint32_t native = GetNativeWindowId(dialog);
  ASSERT_NE(native, 0u);
  OutsideView outside;
  ASSERT_TRUE(outside.Viewable(native));
  EXPECT_FALSE(dialog.IsIconic());

  // The unmap comes from outside the dialog's own code; the dialog must read it as a minimise, so
  // it turns iconic but still reports itself visible.
  outside.Unmap(native);
  EXPECT_TRUE(PumpUntil([&] { return dialog.IsIconic(); }, 3000))
      << "a minimise by the window manager was not seen";
  EXPECT_TRUE(dialog.IsWindowVisible());

  outside.Map(native);
  EXPECT_TRUE(PumpUntil([&] { return !dialog.IsIconic(); }, 3000))
      << "a restore by the window manager was not seen";
}

TEST_F(WindowStateTest, MinimisedThenHiddenStaysMinimised) {
  RequestedDialog dialog;
  ASSERT_TRUE(dialog.CreateIndirect(&kForm));
  dialog.ShowWindow(SW_SHOW);
  gui_test::WaitShown(dialog);
  const uint32_t native = GetNativeWindowId(dialog);
  OutsideView outside;
  dialog.ShowWindow(SW_MINIMIZE);
  dialog.ShowWindow(SW_HIDE);
  // Hiding a minimised window must not clear the minimised flag; the extra 200 ms lets late server
  // events arrive before the flags are read.
  EXPECT_TRUE(PumpUntil([&] { return !outside.Viewable(native); }, 3000));
  PumpFor(200);
  EXPECT_TRUE(dialog.IsIconic());
  EXPECT_FALSE(dialog.IsWindowVisible());

  // Showing alone is not expected to restore; SW_SHOWNORMAL and raising the window bring it back
  // to the normal state.
  dialog.ShowWindow(SW_SHOW);
  dialog.ShowWindow(SW_SHOWNORMAL);
  BringWindowToFront(dialog);
  EXPECT_TRUE(PumpUntil([&] { return outside.Viewable(native); }, 3000));
  PumpFor(200);
  EXPECT_FALSE(dialog.IsIconic());
}

TEST_F(WindowStateTest, ShowRequestReachesTheWindowAndADeadIdIsRefusedQuietly) {
  RequestedDialog dialog;
  ASSERT_TRUE(dialog.CreateIndirect(&kForm));
  const uint32_t native = GetNativeWindowId(dialog);
  ASSERT_NE(native, 0u);
  // A request sent by native id alone must arrive as a message in the dialog's WindowProc.
  EXPECT_TRUE(RequestNativeWindowShow(native));
  EXPECT_TRUE(PumpUntil([&] { return dialog.showRequests == 1; }, 3000));

  // A window id whose window is gone: the X error is trapped, the caller lives on and hears no.
  RequestedDialog gone;
  ASSERT_TRUE(gone.CreateIndirect(&kForm));
  const uint32_t goneNative = GetNativeWindowId(gone);
  ASSERT_NE(goneNative, 0u);
  gone.DestroyWindow();
  // The pause lets the destruction reach the server, so the id names no window when the request is
  // made.
  PumpFor(100);
  EXPECT_FALSE(RequestNativeWindowShow(goneNative));
  EXPECT_FALSE(RequestNativeWindowShow(0));
  // The live window still answers afterwards.
  EXPECT_TRUE(RequestNativeWindowShow(native));
  EXPECT_TRUE(PumpUntil([&] { return dialog.showRequests == 2; }, 3000));
}

TEST_F(WindowStateTest, BringToFrontPutsTheWindowAboveAnother) {
  RequestedDialog back;
  RequestedDialog front;
  ASSERT_TRUE(back.CreateIndirect(&kForm));
  ASSERT_TRUE(front.CreateIndirect(&kForm));
  back.ShowWindow(SW_SHOW);
  front.ShowWindow(SW_SHOW);
  gui_test::WaitShown(front);
  const uint32_t backNative = GetNativeWindowId(back);
  const uint32_t frontNative = GetNativeWindowId(front);
  OutsideView outside;
  // Stacking order of the root's children, bottom first.
  auto aboveOther = [&](uint32_t window, uint32_t other) {
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    XQueryTree(outside.display, DefaultRootWindow(outside.display), &root, &parent, &children,
               &count);
    // -1 marks "not found"; the loop keeps the index of the last match for each id.
    int windowAt = -1;
    int otherAt = -1;
    for (unsigned i = 0; i < count; ++i) {
      windowAt = children[i] == window ? static_cast<int>(i) : windowAt;
      otherAt = children[i] == other ? static_cast<int>(i) : otherAt;
    }
    XFree(children);
    // Both ids must be present; for children [a, back, front], back is at 1 and front at 2, so
    // front is above back.
    return windowAt > otherAt && otherAt >= 0;
  };
  // Front was shown last and must start on top; asserting this first makes the later swap a real
  // change of order.
  ASSERT_TRUE(PumpUntil([&] { return aboveOther(frontNative, backNative); }, 3000));
  BringWindowToFront(back);
  EXPECT_TRUE(PumpUntil([&] { return aboveOther(backNative, frontNative); }, 3000));
}

}  // namespace
