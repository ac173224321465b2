#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/cloth_records.h"
#include "engine/pack_update_report.h"
#include "net/http_download.h"
#include "platform/window_messages.h"

namespace engine {

// The game's install folder of a game location: the location without its launcher part.
std::string GameRootOf(const std::string& gamePath);

// The costume engine, one per process. Its long operations run on the worker of a modal window
// and report to that window with synchronous window messages; none of them throws.
class ClothManager {
 public:
  // Created on the first call (safe against two first calls at once), destroyed at exit.
  static ClothManager& Instance();

  ClothManager(const ClothManager&) = delete;
  ClothManager& operator=(const ClothManager&) = delete;

  // Carries out one swap; always false, the caller learns the outcome from the statuses.
  bool ApplySwap(const std::string& ModuleFileName, const std::string& ClothesInfoId,
                 const std::string& FormClothesName, const std::string& ToClothesName,
                 const std::string& Gender, const std::string& Race);
  bool ApplySwap(const ClothSwapRequest& request);

  // Puts every recorded game file back. True when every one came back and the state file says
  // so; records whose files could not be put back stay listed, and a page's restore then ends
  // with StatusApplyFailed instead of StatusRestoreDone.
  bool RestoreAll(bool beforeApply);

  // Brings the pack index up to date, fetches again every downloaded pack whose MD5 in the index
  // changed, and writes the entries of such a pack that is in force into the game. Reports to the
  // costume-list update window; always false, what happened is left in m_packUpdateReport.
  bool UpdatePacks();

  // The swaps in force as the page reads them.
  std::string GetCurrentClothesJson();

  // The game's install folder: the game location without its launcher part.
  std::string GetGameRoot() const;
  // The game's cooked-package folder, ending in the separator.
  std::string GetCookedDirectory() const;

  // A stop asked for by a window or by Ctrl+C. Unlike m_downloader.m_cancel, which each download
  // clears when it starts, it holds until ClearStopRequest: no download and no pack's file work
  // starts while it is set (a restore still runs to its end). RequestStop also ends a running
  // download, and only stores to lock-free atomics, so a signal handler may call it.
  void RequestStop();
  void ClearStopRequest();
  bool IsStopRequested() const;

  // Finishes the restore or undoes the apply of a process that died in the middle, as every
  // entry point does first; for callers that change game files through the journal themselves.
  // The caller holds StateFileMutex(). False when the leftover could not be dealt with.
  bool FinishInterruptedWork();

  std::map<std::string, ClothPackFile> m_packIndex;
  std::vector<std::string> m_packsToUpdate;
  std::vector<std::string> m_appliedPackNames;
  int32_t m_progress = 0;
  CHttpDownload m_downloader;
  std::atomic<int32_t> m_stopRequested{0};
  PackUpdateReport m_packUpdateReport;

 private:
  ClothManager();

  // Sets m_progress and reports (progress, status) to the progress window.
  void SendSwapStatus(int32_t progress, SwapStatus status);
  // Sets m_progress and reports (progress, phase) to the costume-list update window.
  void SendPackUpdateStatus(int32_t progress, int32_t phase);

  // The downloader reports its progress to the window when it is a live one, else to nobody.
  void SendDownloadProgressTo(platform::WindowHandle window);

  enum class PackDownload { kReady, kCancelled, kFailed };

  // Fetches the pack from the base address, else from the fallback address; a pack whose MD5
  // differs from a non-empty expected one is removed and counts as failed.
  PackDownload DownloadPack(const std::string& packFolder, const std::string& moduleFileName,
                            const std::string& expectedMd5, const std::string& packPath,
                            platform::WindowHandle progressWindow);

  // The steps of UpdatePacks; both always false.
  bool CollectAppliedPackNames();
  bool RefreshPackIndex();
  // Fetches one stale pack and, when it is in force, writes it into the game.
  enum class PackRefresh { kDone, kSkipped, kEndLoop };
  PackRefresh RefreshPack(const ClothPackFile& pack, const std::string& cookedFolder);
  // The game's cooked-package folder for the update, which runs before the game location is
  // loaded: found by the same rules, without setting it. Empty when no location is known.
  std::string GetUpdateCookedDirectory() const;
};

}  // namespace engine
