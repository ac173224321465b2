#pragma once

#include <string>
#include <string_view>

// The current user's registry hive, read only. On Linux it is the Wine prefix's user.reg
// ($WINEPREFIX, or ~/.wine when that is unset), so that a game installed under Wine is found the
// way Windows finds it.
namespace platform {

// The string value (REG_SZ or REG_EXPAND_SZ) valueName of the key keyPath ("Software\\X\\Y", letter
// case ignored) under HKEY_CURRENT_USER, in the system code page; an empty value name reads the
// key's default value. A value that names a drive path ("C:\\...") comes back as the path the
// operating system knows it by: under Wine, through the prefix's dosdevices links. False with
// kErrorFileNotFound when the key or value is missing or the value is not a string.
bool ReadCurrentUserString(std::string_view keyPath, std::string_view valueName,
                           std::string& value);

}  // namespace platform
