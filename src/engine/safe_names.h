#pragma once

#include <string_view>

// Names that reach the engine from the page, the pack index and the packs are remote input: none
// of them may lead a file operation outside the folder it is meant for.
namespace engine {

// A path that is absolute (leading separator, or a drive colon as second character) or that
// holds a ".." component with either separator.
bool IsUnsafeRelativePath(std::string_view name);

// A plain file name: not empty, no separator, no drive colon, not "." or "..".
bool IsPlainFileName(std::string_view name);

}  // namespace engine
