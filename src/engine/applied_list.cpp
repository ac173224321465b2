/*
 * Reads and trims the state file's AppliedList. Each of its HZ elements carries a '|'-separated
 * Files text naming the game files one swap replaced. Every reader goes through SafeGameFileNames,
 * so an unsafe name is never counted as listed and never checked as restored.
 */
#include "engine/applied_list.h"

#include "engine/safe_names.h"
#include "engine/state_files.h"
#include "support/split_string.h"

namespace engine {

std::vector<std::string> SafeGameFileNames(const std::string& files) {
  std::vector<std::string> parts;
  support::SplitString(files, '|', parts);
  std::vector<std::string> names;
  for (std::string& part : parts) {
    if (IsSafeGameFileName(part)) {
      names.push_back(std::move(part));
    }
  }
  return names;
}

std::set<std::string> ListedGameFiles(support::XmlDocument& state) {
  std::set<std::string> listed;
  if (EnterStateList(state, "AppliedList")) {
    while (state.FindElement("HZ")) {
      for (std::string& name : SafeGameFileNames(state.GetAttribute("Files"))) {
        listed.insert(std::move(name));
      }
    }
  }
  return listed;
}

// The first pass stops at the first listed name not restored. When every name is back, an
// AppliedList with no HZ included, the whole list is removed. Otherwise each HZ is rewritten to
// its names not yet restored.
bool DropRestoredNames(support::XmlDocument& state, const std::set<std::string>& restored) {
  if (!EnterStateList(state, "AppliedList")) {
    return true;
  }
  bool everythingBack = true;
  while (everythingBack && state.FindElement("HZ")) {
    for (const std::string& name : SafeGameFileNames(state.GetAttribute("Files"))) {
      everythingBack = everythingBack && restored.count(name) != 0;
    }
  }
  if (everythingBack) {
    // Entering the list and then leaving it puts the position on AppliedList itself, so
    // RemoveElement drops the whole list.
    EnterStateList(state, "AppliedList");
    state.LeaveElement();
    state.RemoveElement();
    return true;
  }
  // Only the names still swapped stay listed: a listed name whose backup has gone home would
  // otherwise be taken for a file a pack added, and its original deleted.
  EnterStateList(state, "AppliedList");
  while (state.FindElement("HZ")) {
    std::string left;
    for (const std::string& name : SafeGameFileNames(state.GetAttribute("Files"))) {
      if (restored.count(name) == 0) {
        left += (left.empty() ? "" : "|") + name;
      }
    }
    if (left.empty()) {
      state.RemoveElement();
    } else {
      state.SetAttribute("Files", left);
    }
  }
  return false;
}

}  // namespace engine
