#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "upgrade/service_names.h"

// Installing what the updater staged, at start-up before any window: directly when no new
// executable was staged, else through a copy of the new executable started from the staging
// folder, which installs into the tool's folder and starts the tool again.
namespace upgrade {

inline constexpr std::string_view kStagingFolderName = "UpgradeBackup";
inline constexpr std::string_view kStageMarkerName = "qelvar_s.backup";
inline constexpr std::string_view kStageMarkerSection = "SUpgrade";
inline constexpr std::string_view kStageMarkerKey = "Key";
inline constexpr std::string_view kZippedModuleSuffix = ".toolsilentupgradeNeedZip";
inline constexpr std::string_view kMovedAsideListName = "delfileconfig.dat";
inline constexpr std::string_view kUpdaterDeleteListName = "ToolDelFile.key";
inline constexpr std::string_view kStagedCopyMarker = "SilentUpgrade_Tool:";
inline constexpr std::string_view kUpdaterRunMarker = "UnSilent_ToolRunCommand:";

// What start-up tells the silent upgrade about itself.
struct SilentUpgradeContext {
  // The tool name the upgrade controller uses (its updater's shared memory is named after it).
  std::string toolName = std::string(kProgramName);
  // Called right before a successor process is started, so that it is not refused as a second
  // instance.
  std::function<void()> beforeSuccessorStarts;
};

// 0 when a successor was started and this process must end at once; 1 when start-up goes on.
int SilentUpgradeEntry(const std::string& argument, const SilentUpgradeContext& context = {});

// In the staged copy (its command line carries "SilentUpgrade_Tool:" and the tool's folder):
// installs the stage into the tool's folder and starts the tool again. 1 when this process is
// the staged copy and must end, 0 when it is not one.
int RunAsStagedCopy(const std::string& argument, const SilentUpgradeContext& context = {});

enum class InstallSource { ProgramFolder, StagingFolder };

// Installs every file below the source folder into the tool's folder: zipped modules unpacked
// (and their digest noted in "fmkey" when every entry was written), other files replaced by
// copy and rename keeping their permission bits; a file in use is moved aside to its name plus
// ".del" and listed in "delfileconfig.dat" for the next start.
void InstallStagedFiles(const std::string& sourceFolder, InstallSource mode);

// Whether every staged file is a module of the tool's "ToolUp.key" with the listed digest.
bool StageMatchesModuleList(const std::string& stagingFolder, const std::string& toolFolder);

}  // namespace upgrade
