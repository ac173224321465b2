#pragma once

#include <string>
#include <string_view>
#include <vector>

// "ToolUpgrade.dat" in the program folder: the last answers of both version checks, each value
// enciphered under the state key, in section "ToolInfo". A check falls back to it for every value
// the service did not give.
namespace upgrade {

inline constexpr std::string_view kStateFileName = "ToolUpgrade.dat";
inline constexpr std::string_view kStateSection = "ToolInfo";

// Keys both checks write; the later writer's values are what the file holds.
inline constexpr std::string_view kListMd5Key = "Md5FileMd5Value";
inline constexpr std::string_view kListUrlKey = "Md5FileDownloadUrl";
inline constexpr std::string_view kUpdaterUrlKey = "ToolUpgradeFileDownloadUrl";
// Keys of the tool check alone.
inline constexpr std::string_view kUpdaterMd5Key = "ToolUpgradeExeFileMd5Value";
inline constexpr std::string_view kModuleBaseKey = "ToolModuleFileDownloadUrl";
inline constexpr std::string_view kUpgradeLogKey = "ToolUpdateTxeUrl";
// The pack check's own copies, read by its fallback alone, so that a failed pack check never
// takes the program's module list for the pack index. Older readers ignore them.
inline constexpr std::string_view kPackIndexMd5Key = "PackIndexMd5Value";
inline constexpr std::string_view kPackIndexUrlKey = "PackIndexDownloadUrl";
inline constexpr std::string_view kPackBaseKey = "PackFileDownloadUrl";

// Program folder + "ToolUpgrade.dat".
std::string StateFilePath();

// Writes the value enciphered under the key; a failed write is silent.
void WriteStateValue(std::string_view key, std::string_view value);

// The deciphered value of the key (read as from a 1024-byte buffer); empty when absent.
std::string ReadStateValue(std::string_view key);

// One value a check ended with, and where it came from.
struct CheckedValue {
  std::string name;  // the reply name
  std::string value;
  bool fromStateFile = false;
};
using CheckReport = std::vector<CheckedValue>;

// A check's value: a non-empty answer is written under every key given and kept; an empty one is
// replaced by what the first key holds.
CheckedValue SettleValue(std::string_view name, const std::string& answered,
                         std::initializer_list<std::string_view> writeKeys,
                         std::string_view readKey);

}  // namespace upgrade
