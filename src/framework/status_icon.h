#pragma once

#include <string>

#include "framework/image.h"
#include "framework/win_types.h"

// Icons in the desktop's notification area (our Shell_NotifyIcon), shown through an XEmbed tray
// host. An entry belongs to a window and an identifier; mouse presses and releases on the icon
// reach that window as its callback message, posted with the identifier as wParam and the mouse
// message (WM_LBUTTONDOWN, WM_RBUTTONDOWN, ...) as lParam. Posting lets the toolkit finish the
// press before the window reacts (a menu opened from inside the press would fight its grab).
namespace framework {

inline constexpr UINT NIM_ADD = 0;
inline constexpr UINT NIM_MODIFY = 1;
inline constexpr UINT NIM_DELETE = 2;
inline constexpr UINT NIF_MESSAGE = 0x1;
inline constexpr UINT NIF_ICON = 0x2;
inline constexpr UINT NIF_TIP = 0x4;

struct NOTIFYICONDATA {
  HWND hWnd = 0;
  UINT uID = 0;
  UINT uFlags = 0;
  UINT uCallbackMessage = 0;
  Image hIcon;        // a null image shows the desktop's generic program icon
  std::string szTip;  // system code page
};

// False when the entry to modify or delete does not exist, or one to add exists already.
bool Shell_NotifyIcon(UINT message, const NOTIFYICONDATA& data);

// Whether the entry's icon sits in a notification area now (there may be none on the desktop).
bool IsNotifyIconEmbedded(HWND window, UINT id);
// The icon's rectangle on the screen; empty when it is not embedded.
CRect GetNotifyIconRect(HWND window, UINT id);
// The tooltip the notification area shows, in the system code page; empty for no entry.
std::string GetNotifyIconTip(HWND window, UINT id);

}  // namespace framework
