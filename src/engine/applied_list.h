#pragma once

#include <set>
#include <string>
#include <vector>

#include "support/xml/xml_document.h"

// The "AppliedList" of the state file as the file steps need it: which game files the swaps in
// force list, and dropping the names a restore brought back.
namespace engine {

// The game file names of one "Files" text that may be acted on, in their order.
std::vector<std::string> SafeGameFileNames(const std::string& files);

// Every safe name that some swap in force lists; empty when the document has no list.
std::set<std::string> ListedGameFiles(support::XmlDocument& state);

// Removes the restored names from every "HZ", every "HZ" left without a name, and the whole list
// when nothing is left, as a complete restore always did. True when the list is gone.
bool DropRestoredNames(support::XmlDocument& state, const std::set<std::string>& restored);

}  // namespace engine
