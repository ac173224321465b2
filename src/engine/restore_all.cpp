#include <set>
#include <string>
#include <vector>

#include "engine/cloth_manager.h"
#include "engine/game_files.h"
#include "engine/safe_names.h"
#include "engine/state_files.h"
#include "support/split_string.h"
#include "support/xml/xml_document.h"
#include "support/zip/entry_path.h"

namespace engine {

bool ClothManager::RestoreAll(bool beforeApply) {
  m_progress = 0;
  if (!beforeApply) {
    SendSwapStatus(0, StatusRestoring);
  }
  const std::string cookedFolder = GetCookedDirectory();

  support::XmlDocument state;
  if (state.LoadFile(StateFilePath()) && EnterStateList(state, "AppliedList")) {
    // A file that two swaps replaced is listed twice; putting it back twice would delete the
    // restored original, so each name is handled once.
    std::set<std::string> restored;
    while (state.FindElement("HZ")) {
      std::vector<std::string> names;
      support::SplitString(state.GetAttribute("Files"), '|', names);
      for (const std::string& name : names) {
        if (name.empty() || support::IsUnsafeEntryName(name) || !restored.insert(name).second) {
          continue;
        }
        PutBackGameFile(cookedFolder, name);
        if (m_progress < 90) {
          SendSwapStatus(m_progress + 5, StatusRestoring);
        }
      }
    }
    state.LeaveElement();
    state.RemoveElement();
  }

  m_progress = 100;
  if (!beforeApply) {
    SendSwapStatus(100, StatusRestoring);
    SendSwapStatus(100, StatusRestoreDone);
  }
  // A state file that exists but cannot be read is kept as it is rather than emptied.
  if (IsStateFileUnreadable(state)) {
    return false;
  }
  return SaveStateFile(state);
}

}  // namespace engine
