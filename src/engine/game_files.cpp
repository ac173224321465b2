#include "engine/game_files.h"

#include "engine/game_folders.h"
#include "engine/kill_point.h"
#include "platform/files.h"

namespace engine {
namespace {

std::string BackupOf(const std::string& target) { return target + std::string(kBackupSuffix); }

// Removes whatever swapped-in copy lies at the target; true when nothing lies there afterwards.
bool RemoveSwappedCopy(const std::string& target) {
  if (!platform::PathExists(target)) {
    return true;
  }
  platform::SetAttributes(target, platform::kAttributeNormal);
  const bool removed = platform::RemoveFile(target);
  CountFileStep();
  return removed;
}

// The backup returns over the target in one rename, leaving no moment without a game file.
bool ReturnBackup(const std::string& target) {
  platform::SetAttributes(target, platform::kAttributeNormal);
  const bool returned = platform::ReplacePath(BackupOf(target), target);
  CountFileStep();
  return returned;
}

}  // namespace

OriginalKind ClassifyGameFile(const std::string& cookedFolder, std::string_view name,
                              bool listedInForce) {
  const std::string target = cookedFolder + std::string(name);
  if (platform::PathExists(BackupOf(target))) {
    return OriginalKind::kBackedUp;
  }
  if (listedInForce) {
    return OriginalKind::kAdded;
  }
  return platform::PathExists(target) ? OriginalKind::kBackedUp : OriginalKind::kAdded;
}

bool PrepareGameFile(const std::string& cookedFolder, std::string_view name, OriginalKind kind) {
  const std::string target = cookedFolder + std::string(name);
  if (kind == OriginalKind::kAdded || platform::PathExists(BackupOf(target))) {
    // The original is safe in its backup, or there never was one: the current file may go.
    RemoveSwappedCopy(target);
    return true;
  }
  const bool moved = platform::MovePath(target, BackupOf(target));
  CountFileStep();
  return moved;
}

bool PutBackGameFile(const std::string& cookedFolder, std::string_view name, OriginalKind kind) {
  const std::string target = cookedFolder + std::string(name);
  if (kind == OriginalKind::kAdded) {
    return RemoveSwappedCopy(target);
  }
  if (!platform::PathExists(BackupOf(target))) {
    return true;
  }
  return ReturnBackup(target);
}

std::string RewriteTwinOf(const std::string& target) { return target + ".refresh.tmp"; }

void RollBackGameFile(const std::string& cookedFolder, std::string_view name, OriginalKind kind,
                      bool listed) {
  const std::string target = cookedFolder + std::string(name);
  // A rewrite cut short leaves its twin (read-only when the entry was); the game file itself is
  // still whole.
  const std::string twin = RewriteTwinOf(target);
  if (platform::PathExists(twin)) {
    platform::SetAttributes(twin, platform::kAttributeNormal);
    platform::RemoveFile(twin);
  }
  if (!listed) {
    PutBackGameFile(cookedFolder, name, kind);
    return;
  }
  // The listing promises a backup: an original that the interrupted step had already put back
  // becomes the backup again, so that the next restore finds it where it expects it.
  if (kind == OriginalKind::kBackedUp && !platform::PathExists(BackupOf(target)) &&
      platform::PathExists(target)) {
    platform::MovePath(target, BackupOf(target));
    CountFileStep();
  }
}

}  // namespace engine
