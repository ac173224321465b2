#pragma once

#include <string_view>

// Where the game keeps what the engine touches, with this platform's separator.
namespace engine {

#if defined(_WIN32)
inline constexpr std::string_view kLauncherSuffix = "tcls\\launcher.exe";
inline constexpr std::string_view kCookedSuffix = "contents\\Local\\TENCENT\\CHINESES\\CookedPC\\";
#else
inline constexpr std::string_view kLauncherSuffix = "tcls/launcher.exe";
inline constexpr std::string_view kCookedSuffix = "contents/Local/TENCENT/CHINESES/CookedPC/";
#endif

inline constexpr std::string_view kBackupSuffix = ".hzbak";

}  // namespace engine
