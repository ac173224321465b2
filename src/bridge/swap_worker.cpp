#include "bridge/swap_worker.h"

#include "engine/cloth_manager.h"

namespace bridge {
namespace {

WorkerEnd RunWork(platform::WindowHandle window, int mode,
                  const std::vector<engine::ClothSwapRequest>& requests) {
  engine::ClothManager& manager = engine::ClothManager::Instance();
  if (IsRestoreMode(mode)) {
    // A restore runs to its end even when the window is closed meanwhile: cutting it would
    // leave the game half swapped.
    return manager.RestoreAll(false) ? kWorkerRanToEnd : kWorkerRestoreFailed;
  }
  if (!IsApplyMode(mode)) {
    return kWorkerRanToEnd;
  }
  if (manager.IsStopRequested()) {
    return kWorkerStopped;
  }
  // Swaps laid over files that did not all come back would have backups of swapped files.
  if (!manager.RestoreAll(true)) {
    return kWorkerRestoreFailed;
  }
  if (requests.empty()) {
    platform::SendMessage(window, platform::WM_SWAP_STATUS, 0, engine::StatusApplyDone);
    return kWorkerRanToEnd;
  }
  for (std::size_t index = 0; index < requests.size(); ++index) {
    if (manager.IsStopRequested()) {
      return kWorkerStopped;
    }
    platform::SendMessage(window, kRequestStartMessage,
                          static_cast<platform::WParam>(requests.size() - 1 - index), 0);
    manager.ApplySwap(requests[index]);
  }
  return kWorkerRanToEnd;
}

}  // namespace

bool IsApplyMode(int mode) { return mode >= 1 && mode <= 3; }

bool IsRestoreMode(int mode) { return mode == 4 || mode == 5; }

void SwapWorker(platform::WindowHandle window, int mode,
                std::vector<engine::ClothSwapRequest> requests) {
  const WorkerEnd end = RunWork(window, mode, requests);
  platform::PostMessage(window, kWorkerFinishedMessage, static_cast<platform::WParam>(end), 0);
}

}  // namespace bridge
