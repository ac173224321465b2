#include <windows.h>
#undef FindWindow

#include <string>

#include "platform/code_page.h"
#include "platform/game_window.h"

namespace platform {
namespace {

std::wstring Wide(std::string_view text) {
  std::u16string wide;
  MultiByteToWide(kCodePageAnsi, text, wide);
  return std::wstring(wide.begin(), wide.end());
}

}  // namespace

WindowHandle FindWindow(std::string_view className, std::string_view title) {
  if (const WindowHandle own = FindOwnWindow(className, title); own != 0) {
    return own;
  }
  // Window handles fit in 32 bits on 64-bit Windows, which shares them with 32-bit programs.
  const HWND found = FindWindowW(Wide(className).c_str(), Wide(title).c_str());
  return static_cast<WindowHandle>(reinterpret_cast<uintptr_t>(found));
}

bool IsGameRunning() {
  std::string title;
  ConvertCodePage(kCodePageUtf8, kCodePageAnsi, kGameWindowTitleUtf8, title);
  return FindWindow(kGameWindowClass, title) != 0;
}

}  // namespace platform
