/*
 * Builds the paths of the program's own Config.ini and of the hosting program's Config.ini, and
 * reads and writes keys of section "profile" through the platform's profile functions. Both global
 * paths are computed from the program folder at static initialisation and again by
 * ResetConfigPaths. AppSettings always works on g_strConfigPath, while ReadSettingFrom serves any
 * file, such as the host's.
 */
#include "settings/app_settings.h"

#include "platform/code_page.h"
#include "platform/paths.h"
#include "platform/profile.h"

namespace settings {

std::string g_strConfigPath = platform::GetProgramFolder() + std::string(kConfigFileName);
std::string g_strHostConfigPath = HostConfigPathFor(platform::GetProgramFolder());

std::string HostConfigPathFor(std::string_view programFolder) {
  std::string folder(programFolder);
  // The name plus its trailing separator; a 6-byte name gives 7.
  const std::size_t suffixLength = kHostedFolderName.size() + 1;
  if (folder.size() >= suffixLength && platform::IsPathSeparator(folder.back())) {
    const std::size_t start = folder.size() - suffixLength;
    // The name must begin a character: in a double-byte code page "v" can be a trail byte, and the
    // separator before it must be a real one too.
    std::size_t offset = 0;
    std::size_t previous = 0;
    // Walks character boundaries from the beginning; offset stops on the first boundary at or past
    // start, previous on the boundary before it.
    while (offset < start) {
      previous = offset;
      offset = platform::NextCharOffset(folder, offset);
    }
    // e.g. "C:\x\vestra\" has size 12 and start 5: the walk must land exactly on 5, with a
    // one-byte separator at 4.
    const bool startsName = start == 0 || (offset == start && previous + 1 == start &&
                                           platform::IsPathSeparator(folder[previous]));
    if (offset == start && startsName &&
        std::string_view(folder).substr(start, kHostedFolderName.size()) == kHostedFolderName) {
      // Keeps the parent's trailing separator, so that example gives "C:\x\Config.ini".
      folder.resize(start);
    }
  }
  return folder + std::string(kConfigFileName);
}

void ResetConfigPaths() {
  const std::string folder = platform::GetProgramFolder();
  g_strConfigPath = folder + std::string(kConfigFileName);
  g_strHostConfigPath = HostConfigPathFor(folder);
}

std::string ReadSettingFrom(std::string_view configPath, std::string_view key,
                            std::string_view defaultValue) {
  std::string value = platform::ReadProfileString(configPath, kProfileSection, key, defaultValue,
                                                  kSettingBufferSize);
  // The value ends at its first NUL, as a C buffer would.
  const std::size_t nul = value.find('\0');
  if (nul != std::string::npos) {
    value.resize(nul);
  }
  return value;
}

std::string AppSettings::ReadSetting(std::string_view key, std::string_view defaultValue) {
  return ReadSettingFrom(g_strConfigPath, key, defaultValue);
}

void AppSettings::WriteSetting(std::string_view key, std::string_view value) {
  platform::WriteProfileString(g_strConfigPath, kProfileSection, key, value);
}

// An absent key reads as the empty text, which is not "TRUE"; the comparison is case-sensitive.
bool AppSettings::IsSettingTrue(std::string_view key) { return ReadSetting(key, "") == kTrueText; }

}  // namespace settings
