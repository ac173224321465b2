#pragma once

#include <string>
#include <string_view>

// Windows of Win32 programs running under Wine, which X11 does not show by their Win32 class.
namespace platform::posix {

// The Win32 helper that asks the prefix (a native path): $VESTRA_WINE_HELPER when set, else
// "vestra-find-window.exe" beside the running executable.
std::string WineWindowHelperPath();

// Whether a top-level window of that class and title (system code page) exists inside the
// configured Wine prefix, asked through the helper run by wine. Nothing is started when no
// wineserver serves the prefix (no Win32 program can run there then, and starting one would
// take seconds); false then, and when the helper is missing or gives no answer in time.
bool WinePrefixHasWindow(std::string_view className, std::string_view title);

}  // namespace platform::posix
