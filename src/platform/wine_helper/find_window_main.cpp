// vestra-find-window.exe: run through wine inside a prefix, it answers whether a top-level window
// of the given class and title exists there. Wine gives X11 the process name as WM_CLASS, so
// only a program inside the prefix can see the Win32 class.
//
// Arguments: the class name and the title, each as hexadecimal UTF-8, so that no locale between
// us and wine can change them. Exit code 0: found, 1: not found, 2: bad arguments.
#include <windows.h>

#include <string>

namespace {

int HexValue(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

bool DecodeHexUtf8(const wchar_t* hex, std::wstring& text) {
  std::string bytes;
  for (const wchar_t* p = hex; *p != L'\0'; p += 2) {
    const int high = HexValue(p[0]);
    const int low = p[1] == L'\0' ? -1 : HexValue(p[1]);
    if (high < 0 || low < 0) {
      return false;
    }
    bytes += static_cast<char>(high * 16 + low);
  }
  text.clear();
  if (bytes.empty()) {
    return true;
  }
  const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(),
                                         static_cast<int>(bytes.size()), nullptr, 0);
  if (length <= 0) {
    return false;
  }
  text.resize(static_cast<std::size_t>(length));
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()),
                      text.data(), length);
  return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::wstring className;
  std::wstring title;
  if (argc != 3 || !DecodeHexUtf8(argv[1], className) || !DecodeHexUtf8(argv[2], title) ||
      className.empty()) {
    return 2;
  }
  return FindWindowW(className.c_str(), title.c_str()) != nullptr ? 0 : 1;
}
