/*
 * Runs the pack update on a worker, reports the end to the update window with its remaining
 * display time, and maps phase progress to a bar position.
 */
#include "engine/list_update_worker.h"

#include "engine/cloth_manager.h"
#include "engine/cloth_records.h"
#include "platform/clock.h"

namespace engine {

uint32_t RemainingDisplayTime(uint32_t startTick, uint32_t nowTick) {
  // Unsigned subtraction stays correct when the tick counter wraps between start and now.
  const uint32_t elapsed = nowTick - startTick;
  return elapsed >= kMinimumDisplayMilliseconds ? 0 : kMinimumDisplayMilliseconds - elapsed;
}

uint32_t ListUpdateWorker(platform::WindowHandle window) {
  const uint32_t start = platform::GetTickCount();
  ClothManager::Instance().UpdatePacks();
  platform::SendMessage(window, platform::WM_PACK_UPDATE_STATUS, 100, PhaseUpdateDone);
  platform::PostMessage(window, kWmListUpdateEnd,
                        RemainingDisplayTime(start, platform::GetTickCount()), 0);
  return 0;
}

// Index refresh fills 0–10 and pack fetch 30–50. For example, 3 of 6 fetched gives 3*20/6+30 = 40.
// A zero total gives -1 instead of dividing by zero.
int PackUpdateBarPosition(int32_t phase, int64_t doneSize, int64_t totalSize) {
  if (totalSize == 0) {
    return -1;
  }
  switch (phase) {
    case PhaseIndexRefresh:
      return static_cast<int>(doneSize * 10 / totalSize);
    case PhasePackFetch:
      return static_cast<int>(doneSize * 20 / totalSize + 30);
    default:
      return 0;
  }
}

}  // namespace engine
