#pragma once

#include <string>
#include <string_view>

// The file steps of a swap in the cooked-package folder, with the one-backup rule: a game file's
// first replacement moves it to its ".hzbak" twin, which is never overwritten and is moved back
// on restore.
namespace engine {

// Puts the game's own file back: the swapped-in file goes and the backup, when there is one,
// takes its place (a file the game never had is simply removed).
void PutBackGameFile(const std::string& cookedFolder, std::string_view name);

// Clears the way for a pack entry: backs the game file up on its first replacement, else
// removes the swapped-in copy.
void PrepareGameFile(const std::string& target);

}  // namespace engine
