#pragma once

#include <string>

// Writing a refreshed pack whose swap is in force into the game.
namespace engine {

// Writes every entry of the pack at packPath into the cooked-package folder. An entry that the
// pack's own swap lists is extracted to a twin that then replaces the game file, so that a failed
// write never leaves a torn file. An entry that no swap lists is new: the game's own file is
// backed up first, as an apply does, and the name joins the "Files" of every swap of this pack,
// all through the journal so that a crash undoes it and a restore gives the original back. An
// entry that only another pack's swap lists belongs to that swap and is left alone. The caller
// holds the state file lock and has dealt with any journal left behind. True when every entry to
// be written was written and the state file records the new names.
bool WritePackInForce(const std::string& packPath, const std::string& packName,
                      const std::string& cookedFolder);

}  // namespace engine
