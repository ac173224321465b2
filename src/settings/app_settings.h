#pragma once

#include <string>
#include <string_view>

// Config.ini beside the program: the game location and how the main window's close button behaves,
// all in section "profile".
namespace settings {

inline constexpr std::string_view kConfigFileName = "Config.ini";
inline constexpr std::string_view kProfileSection = "profile";
inline constexpr std::string_view kGamePathKey = "GamePath";
inline constexpr std::string_view kCloseToExitKey = "CloseToExit";
inline constexpr std::string_view kCloseWithoutAskingKey = "CloseWidthOutAsking";
inline constexpr std::string_view kTrueText = "TRUE";
inline constexpr std::string_view kFalseText = "FALSE";
// The folder name a hosting program installs us under; its own Config.ini lies one level up.
inline constexpr std::string_view kHostedFolderName = "vestra";

// Settings values come back as from a buffer of this many bytes: at most 259 characters.
inline constexpr std::size_t kSettingBufferSize = 260;

// Program folder + "Config.ini".
extern std::string g_strConfigPath;
// The hosting program's Config.ini (see HostConfigPathFor); read only.
extern std::string g_strHostConfigPath;

// The hosting program's Config.ini for a program folder that ends in the separator: when the
// folder's last name is exactly "vestra", the parent folder's Config.ini, else the folder's own.
std::string HostConfigPathFor(std::string_view programFolder);

// Computes both paths again from the current program folder (after VESTRA_HOME changed).
void ResetConfigPaths();

// The key's value in section "profile" of the given Config.ini, at most 259 characters, or
// defaultValue when the key is absent; read-only use, as for the hosting program's file.
std::string ReadSettingFrom(std::string_view configPath, std::string_view key,
                            std::string_view defaultValue);

class AppSettings {
 public:
  // The key's value in section "profile" of g_strConfigPath, at most 259 characters, or
  // defaultValue when the key is absent. A present key with an empty value gives the empty text.
  static std::string ReadSetting(std::string_view key, std::string_view defaultValue);
  // Writes the key, creating the file and section when needed. A failed write is not reported: the
  // setting then keeps its old value.
  static void WriteSetting(std::string_view key, std::string_view value);
  // Only the exact text "TRUE" counts as set.
  static bool IsSettingTrue(std::string_view key);
};

}  // namespace settings
