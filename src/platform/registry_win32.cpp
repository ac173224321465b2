/*
 * Reads a string value under HKEY_CURRENT_USER in two queries, the first for type and byte size
 * and the second for the data. Only REG_SZ and REG_EXPAND_SZ are accepted. Every failure reports
 * kErrorFileNotFound and leaves value empty.
 */
#include <windows.h>

#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/registry.h"

namespace platform {

bool ReadCurrentUserString(std::string_view keyPath, std::string_view valueName,
                           std::string& value) {
  value.clear();
  HKEY key = nullptr;
  const std::string keyText(keyPath);
  LONG result = RegOpenKeyExA(HKEY_CURRENT_USER, keyText.c_str(), 0, KEY_QUERY_VALUE, &key);
  if (result != ERROR_SUCCESS) {
    SetLastError(kErrorFileNotFound);
    return false;
  }
  const std::string nameText(valueName);
  DWORD type = 0;
  DWORD size = 0;
  result = RegQueryValueExA(key, nameText.c_str(), nullptr, &type, nullptr, &size);
  // The byte beyond the reported size stays zero.
  std::vector<char> data(size + 1, '\0');
  if (result == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ)) {
    result = RegQueryValueExA(key, nameText.c_str(), nullptr, &type,
                              reinterpret_cast<BYTE*>(data.data()), &size);
  }
  // The key is closed before the checks, so every path past a successful open releases it.
  RegCloseKey(key);
  if (result != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) {
    SetLastError(kErrorFileNotFound);
    return false;
  }
  // The stored text ends at its first terminator.
  value.assign(data.data(), size);
  // For example, a stored "abc\0" has size 4: assign takes four bytes, find gives 3, and value
  // becomes "abc".
  value.resize(value.find('\0') == std::string::npos ? value.size() : value.find('\0'));
  SetLastError(kErrorSuccess);
  return true;
}

}  // namespace platform
