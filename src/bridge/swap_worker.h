#pragma once

#include <vector>

#include "engine/cloth_records.h"
#include "platform/window_messages.h"

// The worker of the progress window: it drives the engine on its own thread and talks to the
// window only by messages, so that the window never shares the request list with it.
namespace bridge {

// Sent (synchronously) before each request of a batch is applied; wParam is the number of
// requests that come after it, so the window knows when a completion is the batch's last.
inline constexpr uint32_t kRequestStartMessage = platform::kWmApp + 1;
// Posted when the worker has returned and will not call the engine again; wParam a WorkerEnd.
inline constexpr uint32_t kWorkerFinishedMessage = platform::kWmApp + 2;

enum WorkerEnd : int {
  kWorkerRanToEnd = 0,
  // The restore that must come first (or the restore asked for) did not put everything back.
  kWorkerRestoreFailed = 1,
  // The engine's stop request ended the batch before every request was started.
  kWorkerStopped = 2,
};

// The window modes: 1 to 3 apply a batch (after restoring), 4 and 5 restore everything.
bool IsApplyMode(int mode);
bool IsRestoreMode(int mode);

// Runs the mode's work against the engine, reporting to the window, then posts
// kWorkerFinishedMessage to it. Takes the requests by value: from here on they are the worker's.
void SwapWorker(platform::WindowHandle window, int mode,
                std::vector<engine::ClothSwapRequest> requests);

}  // namespace bridge
