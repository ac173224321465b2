#pragma once

#include <string_view>

// Names that reach the engine from the page, the pack index and the packs are remote input: none
// of them may lead a file operation outside the folder it is meant for. Relative paths are
// checked with the archive reader's own rule (support/zip/entry_path.h).
namespace engine {

// A plain file name: not empty, no separator, no drive colon, not "." or "..".
bool IsPlainFileName(std::string_view name);

}  // namespace engine
