#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/game_files.h"

// The write-ahead journal beside the state file. Before a step changes game files it records
// every name the step will change and what the game had there; the record reaches the disk
// before the first change and goes once the state file holds the result. A process killed in
// between leaves it for the next engine call, which finishes or undoes the step (see
// journal_recovery.h). The state file itself keeps its format.
namespace engine {

inline constexpr std::string_view kJournalFileName = "usedcloth.journal";

enum class JournalKind {
  // Changes that count only once the state file records them (an apply, a name added to a swap
  // in force): undone when the process died before the state temporary was renamed into place.
  kApply,
  // Put-backs of a restore: always finished, since the files were on their way home anyway.
  kRestore,
};

struct JournalRecord {
  std::string name;  // relative to the cooked-package folder
  OriginalKind kind;
};

struct SwapJournal {
  JournalKind kind = JournalKind::kApply;
  std::string cookedFolder;
  // Apply steps: the file name, in the program folder, of the state temporary made before the
  // first change. Its rename over the state file commits the step, so while it exists the step
  // did not happen as far as the state file knows.
  std::string stateTemporaryName;
  std::vector<JournalRecord> records;
};

enum class JournalState {
  kNone,
  kCutShort,  // the writer died while writing it, before any game file changed
  kComplete,
};

std::string JournalPath();

// Writes the journal and flushes it and its folder to the disk: the one flush of a step. False
// (and no journal) when it cannot be made lasting, or a text would not survive the line format.
bool WriteJournal(const SwapJournal& journal);

JournalState ReadJournal(SwapJournal& journal);

bool RemoveJournal();

// Makes the state temporary whose rename will commit an apply-kind step and names it in the
// journal, before the journal is written; false when it cannot be made.
bool MakeJournaledStateTemporary(SwapJournal& journal, std::string& temporaryPath);

}  // namespace engine
