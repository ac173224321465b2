#pragma once

#include <string>
#include <string_view>

// Where the game is: the setting of Config.ini (or the hosting program's), else the game's own
// registry entry.
namespace settings {

inline constexpr std::string_view kGameRegistryKey = "Software\\Tencent\\BNS";
inline constexpr std::string_view kGameRegistryValue = "setup";

// Registry string values come back as from a buffer of this many bytes.
inline constexpr std::size_t kRegistryBufferSize = 256;

// A string value of the current user's hive; the empty text when the key or value is missing, the
// value is not a string, or it does not fit the 256-byte buffer with its terminator.
std::string ReadRegistryString(std::string_view keyPath, std::string_view valueName);

// The game's registry entry when it names an existing file or folder, else the empty text.
std::string FindGamePathInRegistry();

// The game location from Config.ini (in a hosted launch: the hosting program's Config.ini), with
// the registry entry as default for an absent key, taken as it stands.
std::string ResolveGamePath();

// Sets g_strGamePath to ResolveGamePath().
void LoadGamePath();

}  // namespace settings
