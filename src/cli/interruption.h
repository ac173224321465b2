#pragma once

#include <atomic>
#include <cstdint>

// Ctrl+C during a swap: the running download stops at once and no further request starts, so
// the game folder is never left in the middle of an extraction. A second Ctrl+C ends the program
// the usual way.
namespace cli {

// cancelFlag is the downloader's m_cancel, set when the interruption comes.
void CatchInterruption(std::atomic<int32_t>* cancelFlag);
// Back to the default handling.
void ReleaseInterruption();
bool WasInterrupted();

}  // namespace cli
