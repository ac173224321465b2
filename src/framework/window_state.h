#pragma once

#include <cstdint>

#include "framework/wnd.h"

// What a program's main window needs beyond showing and hiding itself: the state that the window
// manager changes behind its back is tracked by the framework (a window the user minimises from
// the taskbar reads as minimised), and another process of ours can ask a top-level window to
// show itself by the id the window system gives it.
namespace framework {

// The top-level window's id in the window system (an X11 window id), 0 when it has none. The
// window is realised for it, so the id can be handed out before the window is first shown.
uint32_t GetNativeWindowId(CWnd& window);

// The registered message a top-level window gets (posted) when another process asks it to show
// itself. The window decides itself how: X11 cannot restore another client's withdrawn window.
UINT ShowRequestMessage();

// Asks the window with that native id to show itself: true when the request was delivered. A
// window that no longer exists (its owner was killed) gives false; the window system's error is
// trapped, so it cannot end the asking process.
bool RequestNativeWindowShow(uint32_t nativeId);

// Brings a top-level window in front of the others and gives it the keyboard, as Windows does for
// a window made top-most and at once not top-most again.
void BringWindowToFront(CWnd& window);

}  // namespace framework
