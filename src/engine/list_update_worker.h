#pragma once

#include <cstdint>

#include "platform/window_messages.h"

// The worker of the costume-list update window, without the window: it runs the pack update,
// reports the end, and tells the window when to close. The window stays up at least
// kMinimumDisplayMilliseconds from the worker's start. A worker never ends a dialog or sets a
// timer itself: it posts kWmListUpdateEnd and the window does both on its own thread.
namespace engine {

inline constexpr uint32_t kMinimumDisplayMilliseconds = 3000;

// Posted by the worker to its window once its work is done, as its last act. wParam: the
// milliseconds the window should still wait before it ends with result 0; 0 means at once.
inline constexpr uint32_t kWmListUpdateEnd = platform::kWmApp + 0x102;

// What is left of the minimum display time, from two readings of the wrapping millisecond tick
// counter: the elapsed time is their difference modulo 2^32, so a wrap in between costs nothing.
uint32_t RemainingDisplayTime(uint32_t startTick, uint32_t nowTick);

// Runs UpdatePacks, sends WM_PACK_UPDATE_STATUS (100, 3) to the window, then posts
// kWmListUpdateEnd with the remaining display time. Returns 0.
uint32_t ListUpdateWorker(platform::WindowHandle window);

// Where a download progress record moves the update window's bar in a phase: 0 to 10 while the
// index is fetched, 30 to 50 while packs are; 0 in other phases. The products are taken in 64
// bits, so sizes near 2 GiB do not overflow. -1 when the total is 0 (the bar stays).
int PackUpdateBarPosition(int32_t phase, int64_t doneSize, int64_t totalSize);

}  // namespace engine
