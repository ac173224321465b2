#pragma once

#include <atomic>
#include <cstdint>

// Ctrl+C, SIGTERM and SIGHUP during a swap. The first asks for a stop: during an apply the running
// download ends at once and no further download or pack's file work starts; a restore runs to its
// end. A second one ends the program at once, which is as safe as the first: the engine's journal
// lets the next command undo the interrupted apply or finish the interrupted restore.
namespace cli {

// At the first signal cancelFlag (a downloader's m_cancel) is set and onFirst runs in the signal
// handler, where it may only store to lock-free atomics; either may be null.
void CatchInterruption(std::atomic<int32_t>* cancelFlag, void (*onFirst)() = nullptr);
// Back to the default handling.
void ReleaseInterruption();
bool WasInterrupted();

}  // namespace cli
