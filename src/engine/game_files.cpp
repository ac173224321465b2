#include "engine/game_files.h"

#include "engine/game_folders.h"
#include "platform/files.h"

namespace engine {

void PutBackGameFile(const std::string& cookedFolder, std::string_view name) {
  const std::string target = cookedFolder + std::string(name);
  const std::string backup = target + std::string(kBackupSuffix);
  platform::SetAttributes(target, platform::kAttributeNormal);
  // Renaming the backup over the swapped-in copy leaves no moment without a game file.
  if (platform::PathExists(backup) && platform::ReplacePath(backup, target)) {
    return;
  }
  platform::RemoveFile(target);
  platform::MovePath(backup, target);
}

void PrepareGameFile(const std::string& target) {
  const std::string backup = target + std::string(kBackupSuffix);
  if (!platform::PathExists(backup)) {
    // Fails harmlessly when the game has no such file: nothing to keep then.
    platform::MovePath(target, backup);
  } else {
    platform::SetAttributes(target, platform::kAttributeNormal);
    platform::RemoveFile(target);
  }
}

}  // namespace engine
