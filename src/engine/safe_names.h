#pragma once

#include <string_view>

// Names that reach the engine from the page, the pack index, the packs and the state file are
// remote input: none of them may lead a file operation outside the folder it is meant for, or
// onto a file the program keeps for itself. Relative paths are checked with the archive reader's
// own rule (support/zip/entry_path.h).
namespace engine {

// A plain file name: not empty, no separator, no drive colon, not "." or "..".
bool IsPlainFileName(std::string_view name);

// Whether the text holds a control character, which no file name or request line may carry.
bool HasControlCharacter(std::string_view text);

// A name that may stand for a game file below the cooked-package folder: not empty, relative
// without "..", no control character, and no backup (".hzbak" in any letter case), which would
// take the place of another file's backup.
bool IsSafeGameFileName(std::string_view name);

// A pack file name from the page that may be downloaded into the program folder: a plain file
// name without control characters that is none of the program's own files (state, pack index
// and record, settings, upgrade files, the journal, the executable) and no download or save
// temporary (".down", ".tmp").
bool IsSafePackFileName(std::string_view name);

}  // namespace engine
