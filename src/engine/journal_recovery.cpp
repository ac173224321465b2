#include "engine/journal_recovery.h"

#include <set>
#include <string>

#include "engine/applied_list.h"
#include "engine/game_files.h"
#include "engine/state_files.h"
#include "platform/files.h"
#include "support/module_paths.h"
#include "support/xml/xml_document.h"

namespace engine {

void RollBackStep(const SwapJournal& journal) {
  support::XmlDocument state;
  std::set<std::string> listed;
  if (state.LoadFile(StateFilePath())) {
    listed = ListedGameFiles(state);
  }
  for (const JournalRecord& record : journal.records) {
    RollBackGameFile(journal.cookedFolder, record.name, record.kind,
                     listed.count(record.name) != 0);
  }
  if (!journal.stateTemporaryName.empty()) {
    platform::RemoveFile(support::GetModuleDirectory() + journal.stateTemporaryName);
  }
}

RestoreOutcome FinishRestore(const SwapJournal& journal,
                             const std::function<void()>& afterEachName) {
  std::set<std::string> restored;
  for (const JournalRecord& record : journal.records) {
    if (PutBackGameFile(journal.cookedFolder, record.name, record.kind)) {
      restored.insert(record.name);
    }
    if (afterEachName) {
      afterEachName();
    }
  }
  RestoreOutcome outcome;
  support::XmlDocument state;
  if (!state.LoadFile(StateFilePath())) {
    // Nothing left to record the outcome in; the files are home as far as they could go.
    RemoveJournal();
    return outcome;
  }
  outcome.everythingBack = DropRestoredNames(state, restored);
  outcome.saved = SaveStateFile(state);
  if (outcome.saved) {
    RemoveJournal();
  }
  return outcome;
}

bool FinishInterruptedWork() {
  SwapJournal journal;
  const JournalState found = ReadJournal(journal);
  bool dealtWith = true;
  if (found == JournalState::kCutShort) {
    // Its writer died before the first change: there is nothing to finish or undo.
    dealtWith = RemoveJournal();
  } else if (found == JournalState::kComplete) {
    if (IsStateFileUnreadable()) {
      return false;
    }
    if (journal.kind == JournalKind::kRestore) {
      dealtWith = FinishRestore(journal).saved;
    } else {
      // A missing state temporary means it was renamed into place: the step is recorded.
      if (platform::PathExists(support::GetModuleDirectory() + journal.stateTemporaryName)) {
        RollBackStep(journal);
      }
      dealtWith = RemoveJournal();
    }
  }
  RemoveStaleStateTemporaries();
  return dealtWith;
}

}  // namespace engine
