/*
 * Tests names that come from remote input before they reach file operations. The tests cover plain
 * file names, control characters, relative game file names, and pack names that must not hit the
 * program's own files. The game-name and pack-name checks combine these helpers. IsProgramFile
 * compares without regard to case against the engine's files, the running executable's name, a
 * fixed list of settings and upgrade files, and the temporary suffixes.
 */
#include "engine/safe_names.h"

#include <string>

#include "engine/game_folders.h"
#include "engine/state_files.h"
#include "engine/swap_journal.h"
#include "platform/code_page.h"
#include "platform/paths.h"
#include "support/text/char_scan.h"
#include "support/zip/entry_path.h"

namespace engine {
namespace {

constexpr std::string_view kSeparators = "\\/";

// Files of the program folder that belong to the settings and the self-upgrade.
constexpr std::string_view kOtherProgramFiles[] = {
    "Config.ini",      "DLUrl.ini",         "ToolUpgrade.dat", "ToolUp.key",
    "ToolUpdater.exe", "delfileconfig.dat", "ToolDelFile.key", "UpgradeBackup",
};
constexpr std::string_view kTemporarySuffixes[] = {".down", ".tmp"};

bool EndsWithIgnoringCase(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         platform::EqualsIgnoringCase(text.substr(text.size() - suffix.size()), suffix);
}

// Takes the text after the last separator; a path without one comes back whole, so "C:\Tool\a.exe"
// gives "a.exe".
std::string_view LastComponent(std::string_view path) {
  const std::size_t separator = support::FindLastPathSeparator(path);
  return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

bool IsProgramFile(std::string_view name) {
  // The executable's name is read on each call, so a renamed program is still covered.
  const std::string executable = platform::GetProgramFileName();
  const std::string_view ownFiles[] = {kStateFileName, kPackIndexFileName, kPackRecordFileName,
                                       kJournalFileName, LastComponent(executable)};
  for (std::string_view own : ownFiles) {
    if (platform::EqualsIgnoringCase(name, own)) {
      return true;
    }
  }
  for (std::string_view own : kOtherProgramFiles) {
    if (platform::EqualsIgnoringCase(name, own)) {
      return true;
    }
  }
  for (std::string_view suffix : kTemporarySuffixes) {
    if (EndsWithIgnoringCase(name, suffix)) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool IsPlainFileName(std::string_view name) {
  // "x/y" is refused at the separator check and "a:b" at the colon check.
  if (name.empty() || name == "." || name == "..") {
    return false;
  }
  if (support::text::FindFirstOf(name, kSeparators) != support::text::npos) {
    return false;
  }
  return support::text::FindChar(name, ':') == support::text::npos;
}

bool HasControlCharacter(std::string_view text) {
  // Control characters are single bytes below 0x20 and 0x7F, never trail bytes.
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      return true;
    }
  }
  return false;
}

bool IsSafeGameFileName(std::string_view name) {
  // The backup suffix is refused in any letter case, so "pak.HZBAK" fails just as its lower-case
  // spelling does.
  return !name.empty() && !support::IsUnsafeEntryName(name) && !HasControlCharacter(name) &&
         !EndsWithIgnoringCase(name, kBackupSuffix);
}

bool IsSafePackFileName(std::string_view name) {
  return IsPlainFileName(name) && !HasControlCharacter(name) && !IsProgramFile(name);
}

}  // namespace engine
