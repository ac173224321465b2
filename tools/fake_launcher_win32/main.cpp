// A Win32 stand-in for the game's launcher: it leaves a file "launched" beside itself holding
// its command line (UTF-8) and its working folder, so that a test sees that, how and where it
// was started.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::string ToUtf8(const std::wstring& text) {
  const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string bytes(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), length,
                      nullptr, nullptr);
  return bytes;
}

}  // namespace

int wmain() {
  wchar_t modulePath[MAX_PATH];
  const DWORD pathLength = GetModuleFileNameW(nullptr, modulePath, MAX_PATH);
  if (pathLength == 0 || pathLength >= MAX_PATH) {
    return 1;
  }
  std::wstring markerPath(modulePath, pathLength);
  markerPath.resize(markerPath.find_last_of(L'\\') + 1);
  markerPath += L"launched";
  wchar_t workingFolder[MAX_PATH];
  const DWORD folderLength = GetCurrentDirectoryW(MAX_PATH, workingFolder);
  const std::string content =
      ToUtf8(GetCommandLineW()) + "\n" + ToUtf8(std::wstring(workingFolder, folderLength)) + "\n";
  FILE* marker = _wfopen(markerPath.c_str(), L"wb");
  if (marker == nullptr) {
    return 1;
  }
  const bool written = std::fwrite(content.data(), 1, content.size(), marker) == content.size();
  return std::fclose(marker) == 0 && written ? 0 : 1;
}
