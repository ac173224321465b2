#pragma once

#include <functional>

#include "engine/swap_journal.h"

// Finishing or undoing the step of a process that died with a journal in place. Every engine
// entry point calls FinishInterruptedWork first, holding the state file lock.
namespace engine {

// An apply-kind step that did not reach the state file: every name it listed goes back to what
// the state file says, and its state temporary goes.
void RollBackStep(const SwapJournal& journal);

struct RestoreOutcome {
  bool saved = false;           // the state file records the outcome
  bool everythingBack = false;  // and lists no swap any more
};

// Puts back every name of a restore journal (afterEachName runs after each), drops what came
// back from the state file and saves it; the journal goes once the state file says so.
RestoreOutcome FinishRestore(const SwapJournal& journal,
                             const std::function<void()>& afterEachName = {});

// Deals with a journal left behind, then removes stale state temporaries. False when a journal
// remains that could not be dealt with (the state file cannot be read or written): no game file
// may change until it is.
bool FinishInterruptedWork();

}  // namespace engine
