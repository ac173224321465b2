/*
 * Finds the game location. A registry string that names an existing path is only the default;
 * GamePath from Config.ini wins, or from the host's Config.ini in a hosted launch. LoadGamePath
 * stores the result in g_strGamePath.
 */
#include "settings/game_location.h"

#include "platform/files.h"
#include "platform/registry.h"
#include "settings/app_settings.h"
#include "settings/process_values.h"

namespace settings {

std::string ReadRegistryString(std::string_view keyPath, std::string_view valueName) {
  std::string value;
  if (!platform::ReadCurrentUserString(keyPath, valueName, value)) {
    return {};
  }
  // A value that does not fit the buffer with its terminator leaves the buffer empty.
  if (value.size() + 1 > kRegistryBufferSize) {
    return {};
  }
  return value;
}

std::string FindGamePathInRegistry() {
  std::string path = ReadRegistryString(kGameRegistryKey, kGameRegistryValue);
  // An empty or no longer existing path gives the empty text, which then becomes the default.
  if (path.empty() || !platform::PathExists(path)) {
    return {};
  }
  return path;
}

std::string ResolveGamePath() {
  const std::string registryPath = FindGamePathInRegistry();
  // A present GamePath key wins even when its path does not exist; only an absent key falls back
  // to the registry value.
  if (!g_bHostedLaunch) {
    return AppSettings::ReadSetting(kGamePathKey, registryPath);
  }
  return ReadSettingFrom(g_strHostConfigPath, kGamePathKey, registryPath);
}

void LoadGamePath() { g_strGamePath = ResolveGamePath(); }

}  // namespace settings
