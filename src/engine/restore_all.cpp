#include <mutex>
#include <set>
#include <string>

#include "engine/applied_list.h"
#include "engine/cloth_manager.h"
#include "engine/game_files.h"
#include "engine/journal_recovery.h"
#include "engine/state_files.h"
#include "engine/state_lock.h"
#include "engine/swap_journal.h"
#include "platform/files.h"
#include "support/xml/xml_document.h"

namespace engine {
namespace {

// The journal of a restore: every listed name once (a file that two swaps replaced is listed
// twice, and putting it back twice would delete the restored original), with what the game had.
SwapJournal PlanRestore(support::XmlDocument& state, const std::string& cookedFolder) {
  SwapJournal journal;
  journal.kind = JournalKind::kRestore;
  journal.cookedFolder = cookedFolder;
  std::set<std::string> seen;
  if (EnterStateList(state, "AppliedList")) {
    while (state.FindElement("HZ")) {
      for (std::string& name : SafeGameFileNames(state.GetAttribute("Files"))) {
        if (seen.insert(name).second) {
          // A listed name without a backup is a file that a pack added.
          const OriginalKind kind = ClassifyGameFile(cookedFolder, name, true);
          journal.records.push_back({std::move(name), kind});
        }
      }
    }
  }
  return journal;
}

}  // namespace

bool ClothManager::RestoreAll(bool beforeApply) {
  m_progress = 0;
  if (!beforeApply) {
    SendSwapStatus(0, StatusRestoring);
  }
  const std::string cookedFolder = GetCookedDirectory();

  bool everythingBack = false;
  {
    std::lock_guard<std::mutex> lock(StateFileMutex());
    // A leftover journal that cannot be dealt with keeps every file where it is, and a state
    // file that cannot be read is kept as it is rather than emptied.
    support::XmlDocument state;
    bool loaded = false;
    if (engine::FinishInterruptedWork() &&
        ((loaded = state.LoadFile(StateFilePath())) || !IsStateFileUnreadable(state))) {
      const SwapJournal journal = PlanRestore(state, cookedFolder);
      if (journal.records.empty()) {
        // Nothing to put back: the file is saved as it was read (an empty one when missing).
        if (loaded) {
          DropRestoredNames(state, {});
        }
        everythingBack = SaveStateFile(state);
      } else if (platform::IsFolder(cookedFolder) && WriteJournal(journal)) {
        const RestoreOutcome outcome = FinishRestore(journal, [this] {
          if (m_progress < 90) {
            SendSwapStatus(m_progress + 5, StatusRestoring);
          }
        });
        everythingBack = outcome.saved && outcome.everythingBack;
      }
    }
  }

  m_progress = 100;
  if (!beforeApply) {
    SendSwapStatus(100, StatusRestoring);
    // The completion is reported only once the state file records it.
    SendSwapStatus(100, everythingBack ? StatusRestoreDone : StatusApplyFailed);
  }
  return everythingBack;
}

}  // namespace engine
