#include <windows.h>

#include <shellapi.h>

#include <string>

#include "platform/errors.h"
#include "platform/process.h"

namespace platform {

bool StartDetachedProgram(std::string_view program, std::string_view argumentText,
                          std::string_view workingFolder) {
  const std::string file(program);
  const std::string parameters(argumentText);
  std::string folder(workingFolder);
  if (folder.empty()) {
    const std::size_t separator = file.find_last_of("\\/");
    folder = separator == std::string::npos ? std::string() : file.substr(0, separator + 1);
  }
  if (GetFileAttributesA(file.c_str()) == INVALID_FILE_ATTRIBUTES) {
    SetLastError(static_cast<uint32_t>(::GetLastError()));
    return false;
  }
  SHELLEXECUTEINFOA start{};
  start.cbSize = sizeof start;
  start.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  start.lpVerb = "open";
  start.lpFile = file.c_str();
  start.lpParameters = parameters.empty() ? nullptr : parameters.c_str();
  start.lpDirectory = folder.empty() ? nullptr : folder.c_str();
  start.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExA(&start)) {
    SetLastError(static_cast<uint32_t>(::GetLastError()));
    return false;
  }
  if (start.hProcess != nullptr) {
    CloseHandle(start.hProcess);
  }
  SetLastError(kErrorSuccess);
  return true;
}

}  // namespace platform
