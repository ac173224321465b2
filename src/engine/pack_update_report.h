#pragma once

#include <string>
#include <vector>

// What the last pack update did, for a caller that wants more than the update window shows (the
// command line's summary and exit code). The update's own result stays the constant false.
namespace engine {

enum class PackIndexOutcome {
  kCurrent,      // the local index already had the announced MD5
  kReplaced,     // a new index was downloaded and matched the announced MD5
  kRejected,     // the downloaded index did not match: the old one stayed in use
  kUnreachable,  // the index could not be downloaded: nothing counted as stale
  kStopped,      // a stop came before or during its download
};

struct PackUpdateReport {
  PackIndexOutcome index = PackIndexOutcome::kCurrent;
  std::vector<std::string> stale;      // packs found stale, in the order they are fetched
  std::vector<std::string> refreshed;  // fetched, verified and, when in force, written
  // Fetched and verified, but in force while the game's files could not be written (the game
  // runs, or its cooked-package folder is missing); retried at the next update.
  std::vector<std::string> deferred;
  std::vector<std::string> refused;  // index records with names that must not be followed
  std::vector<std::string> failed;   // not fetched, not intact, or not every entry written
  bool gameRunning = false;
  bool cookedFolderMissing = false;
  bool stopped = false;
  bool completed = false;  // every stale pack was dealt with, one way or another

  bool Succeeded() const {
    return completed && !stopped && refused.empty() && failed.empty() && deferred.empty() &&
           (index == PackIndexOutcome::kCurrent || index == PackIndexOutcome::kReplaced);
  }
};

}  // namespace engine
