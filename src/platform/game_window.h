#pragma once

#include <string_view>

#include "platform/window_messages.h"

// Finding another program's top-level window, which is how the program tells that the game client
// runs.
namespace platform {

// The game client's main window: its class name and (UTF-8) title.
inline constexpr std::string_view kGameWindowClass = "LaunchUnrealUWindowsClient";
inline constexpr std::string_view kGameWindowTitleUtf8 = "剑灵";

// FindWindow: a top-level window whose class name and title (system code page) both match, letter
// case ignored; 0 when there is none. Our own windows are asked first (FindOwnWindow); then, on
// Linux, the X11 top-level windows of the display in $DISPLAY, matched by WM_CLASS and by
// _NET_WM_NAME or WM_NAME; without a display only our own windows are found.
WindowHandle FindWindow(std::string_view className, std::string_view title);

// Whether the game client's window exists: FindWindow, then, on Linux, the configured Wine
// prefix's own answer when a wineserver serves it.
bool IsGameRunning();

}  // namespace platform
