// A Win32 stand-in for the game client, run under Wine by the tests: one top-level window of the
// client's class with the client's title (or the title given as hexadecimal UTF-8). It prints
// "ready" once the window is shown and ends when a file named "quit" appears beside it.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

constexpr UINT_PTR kQuitCheckTimer = 1;

int HexValue(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

std::wstring DecodeHexUtf8(const wchar_t* hex) {
  std::string bytes;
  for (const wchar_t* p = hex; p[0] != L'\0' && p[1] != L'\0'; p += 2) {
    bytes += static_cast<char>(HexValue(p[0]) * 16 + HexValue(p[1]));
  }
  std::wstring text(bytes.size(), L'\0');
  const int length = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()),
                                         text.data(), static_cast<int>(text.size()));
  text.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
  return text;
}

std::wstring QuitFilePath() {
  wchar_t modulePath[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, modulePath, MAX_PATH);
  std::wstring path(modulePath, length < MAX_PATH ? length : 0);
  path.resize(path.find_last_of(L'\\') + 1);
  return path + L"quit";
}

LRESULT CALLBACK GameWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  static const std::wstring quitFile = QuitFilePath();
  switch (message) {
    case WM_TIMER:
      if (GetFileAttributesW(quitFile.c_str()) != INVALID_FILE_ATTRIBUTES) {
        DestroyWindow(window);
      }
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring title = argc > 1 ? DecodeHexUtf8(argv[1]) : std::wstring(L"\u5251\u7075");
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = GameWindowProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"LaunchUnrealUWindowsClient";
  if (RegisterClassW(&windowClass) == 0) {
    return 1;
  }
  HWND window = CreateWindowExW(0, windowClass.lpszClassName, title.c_str(), WS_OVERLAPPEDWINDOW,
                                40, 40, 320, 200, nullptr, nullptr, windowClass.hInstance, nullptr);
  if (window == nullptr) {
    return 1;
  }
  ShowWindow(window, SW_SHOW);
  SetTimer(window, kQuitCheckTimer, 100, nullptr);
  std::printf("ready\n");
  std::fflush(stdout);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}
