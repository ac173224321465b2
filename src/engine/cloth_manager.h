#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/cloth_records.h"
#include "net/http_download.h"

namespace engine {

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

  // Puts every recorded game file back; true when the state file was written.
  bool RestoreAll(bool beforeApply);

  // The swaps in force as the page reads them.
  std::string GetCurrentClothesJson();

  // The game's install folder: the game location without its launcher part.
  std::string GetGameRoot() const;
  // The game's cooked-package folder, ending in the separator.
  std::string GetCookedDirectory() const;

  std::map<std::string, ClothPackFile> m_packIndex;
  std::vector<std::string> m_packsToUpdate;
  std::vector<std::string> m_appliedPackNames;
  int32_t m_progress = 0;
  CHttpDownload m_downloader;

 private:
  ClothManager();

  // Sets m_progress and reports (progress, status) to the progress window.
  void SendSwapStatus(int32_t progress, SwapStatus status);
  enum class PackDownload { kReady, kCancelled, kFailed };

  // Fetches the pack from the base address, else from the fallback address.
  PackDownload DownloadPack(const std::string& packFolder, const std::string& moduleFileName,
                            const std::string& expectedMd5, const std::string& packPath);
};

}  // namespace engine
