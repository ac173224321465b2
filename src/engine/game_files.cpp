#include "engine/game_files.h"

#include "engine/game_folders.h"
#include "platform/files.h"

namespace engine {

void PutBackGameFile(const std::string& cookedFolder, std::string_view name) {
  const std::string target = cookedFolder + std::string(name);
  platform::SetAttributes(target, platform::kAttributeNormal);
  platform::RemoveFile(target);
  platform::MovePath(target + std::string(kBackupSuffix), target);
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
