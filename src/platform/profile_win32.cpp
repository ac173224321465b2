/*
 * Forwards the profile calls to the system's ANSI private-profile functions. The
 * WriteProfileString macro from windows.h is undefined right after the include so that it cannot
 * rename the function of that name below.
 */
#include <windows.h>
#undef WriteProfileString

#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/profile.h"

// The system's own private-profile calls.
namespace platform {
namespace {

// A string_view need not end in a NUL, so each text goes to the system as a terminated copy.
std::string Text(std::string_view text) { return std::string(text); }

bool IsBlank(std::string_view text) {
  return text.find_first_not_of(" \t\r\n\v\f") == std::string_view::npos;
}

}  // namespace

std::string ReadProfileString(std::string_view path, std::string_view section, std::string_view key,
                              std::string_view defaultValue, std::size_t bufferSize) {
  if (bufferSize == 0) {
    return {};
  }
  std::vector<char> buffer(bufferSize, '\0');
  const DWORD length =
      GetPrivateProfileStringA(Text(section).c_str(), Text(key).c_str(), Text(defaultValue).c_str(),
                               buffer.data(), static_cast<DWORD>(bufferSize), Text(path).c_str());
  // The call returns the number of characters copied, not counting the terminating NUL, and that
  // count bounds the result.
  return std::string(buffer.data(), length);
}

bool WriteProfileString(std::string_view path, std::string_view section, std::string_view key,
                        std::string_view value) {
  // Blank section or key names are rejected with kErrorInvalidParameter before the system call is
  // made.
  if (IsBlank(section) || IsBlank(key)) {
    SetLastError(kErrorInvalidParameter);
    return false;
  }
  if (WritePrivateProfileStringA(Text(section).c_str(), Text(key).c_str(), Text(value).c_str(),
                                 Text(path).c_str()) == 0) {
    SetLastError(static_cast<uint32_t>(::GetLastError()));
    return false;
  }
  SetLastError(kErrorSuccess);
  return true;
}

int ReadProfileInt(std::string_view path, std::string_view section, std::string_view key,
                   int defaultValue) {
  return static_cast<int>(GetPrivateProfileIntA(Text(section).c_str(), Text(key).c_str(),
                                                defaultValue, Text(path).c_str()));
}

}  // namespace platform
