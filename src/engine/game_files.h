#pragma once

#include <string>
#include <string_view>

// The file steps of a swap in the cooked-package folder, with the one-backup rule: a game file's
// first replacement moves it to its ".hzbak" twin, which is never overwritten and is moved back
// on restore. Each step is told what the game had at that name before any swap, as the journal
// records it, because after a crash the folder alone cannot tell a file a pack added from an
// original that was already put back.
namespace engine {

enum class OriginalKind : char {
  kBackedUp = 'B',  // the game had the file: its original is (or is about to be) the backup
  kAdded = 'A',     // the game never had it: a pack added it and a restore deletes it
};

// What the game had at a name that a swap is about to change. listedInForce says that a swap in
// force already lists the name: without a backup it is then a file that swap added.
OriginalKind ClassifyGameFile(const std::string& cookedFolder, std::string_view name,
                              bool listedInForce);

// Clears the way for a pack entry: backs the original up on its first replacement, else removes
// the swapped-in copy. False when the original could not be backed up: the entry must then not
// be extracted over it, nor listed.
bool PrepareGameFile(const std::string& cookedFolder, std::string_view name, OriginalKind kind);

// Puts the game's own file back: the backup returns over the swapped-in copy, a file the game
// never had is removed. A backed-up name without a backup was put back already and stays as it
// is. True when the name holds the game's own state afterwards.
bool PutBackGameFile(const std::string& cookedFolder, std::string_view name, OriginalKind kind);

// The twin a listed game file's new bytes are written to before they replace it in one rename.
std::string RewriteTwinOf(const std::string& target);

// Undoes an interrupted swap step for one name. A name the state file lists keeps (or gets
// again) the backup that the listing promises; an unlisted one gets its original back.
void RollBackGameFile(const std::string& cookedFolder, std::string_view name, OriginalKind kind,
                      bool listed);

}  // namespace engine
