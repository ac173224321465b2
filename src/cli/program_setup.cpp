#include "cli/program_setup.h"

#include <filesystem>
#include <system_error>

#include "cli/exit_codes.h"
#include "platform/console.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "settings/app_settings.h"
#include "settings/fallback_url.h"
#include "settings/game_location.h"
#include "settings/process_values.h"
#include "support/module_paths.h"
#include "upgrade/service_address.h"

namespace cli {
namespace {

// The engine keeps paths for the whole run, and extraction may change the current folder: only
// absolute paths are safe to hand over.
std::string Absolute(const std::string& path) {
  std::error_code ignored;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ignored);
  return absolute.empty() ? path : absolute.string();
}

// The engine takes the launcher's path and cuts the launcher part off; an install folder given
// instead must end in the separator so that the game's folders are appended to it.
std::string GamePathFromOption(const std::string& option) {
  std::string path = Absolute(option);
  if (platform::IsFolder(path) && !platform::IsPathSeparator(path.back())) {
    path += platform::kPathSeparator;
  }
  return path;
}

}  // namespace

int SetUpProgram(const CommandLine& line, std::string& error) {
  if (line.home) {
    const std::string home = Absolute(*line.home);
    if (!platform::IsFolder(home) && !platform::CreateFolderTree(home)) {
      error = "cannot create the program folder '" + home +
              "': " + platform::ErrorMessage(platform::GetLastError());
      return kExitProgramFolder;
    }
    if (!platform::SetEnvironmentValue("VESTRA_HOME", home)) {
      error = "cannot set VESTRA_HOME";
      return kExitFailed;
    }
    settings::ResetConfigPaths();
  }
  if (line.serviceUrl &&
      !platform::SetEnvironmentValue(upgrade::kServiceUrlVariable, *line.serviceUrl)) {
    error = std::string("cannot set ") + upgrade::kServiceUrlVariable;
    return kExitFailed;
  }
  settings::g_strAppDir = support::GetModuleDirectory();
  settings::g_bHostedLaunch = false;

  if (line.game) {
    settings::g_strGamePath = GamePathFromOption(*line.game);
  } else {
    settings::LoadGamePath();
  }
  settings::g_strDownloadBaseUrl = line.downloadBase.value_or("");
  if (line.fallbackBase) {
    settings::g_strFallbackDownloadUrl = *line.fallbackBase;
  } else {
    settings::LoadFallbackDownloadUrl();
  }
  return kExitSuccess;
}

}  // namespace cli
