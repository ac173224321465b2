#pragma once

#include <cstdint>
#include <string>

namespace engine {

// One swap the page asks for; every text in the system code page.
struct ClothSwapRequest {
  std::string ModuleFileName;
  std::string ClothesInfoId;
  std::string FormClothesName;
  std::string ToClothesName;
  std::string Gender;
  std::string Race;
};

// One swap in force: an "HZ" element of the state file.
struct AppliedCloth {
  std::string Race;
  std::string Gender;
  std::string ClothId;
  std::string FormClothName;
  std::string ToClothName;
  std::string FileNAME;
  std::string Files;
};

// One pack of the pack index: a "P" element of "PACKHASH".
struct ClothPackFile {
  std::string FileNAME;
  std::string md5;
  std::string Folder;
  std::string IsUnzip;
};

// A pack holds at most this many entries; anything larger is not a costume pack.
inline constexpr int kMaxPackEntries = 10000;

// The lParam of WM_SWAP_STATUS.
enum SwapStatus : int32_t {
  StatusDownloading = 1,
  StatusReplacing = 2,
  StatusApplyDone = 3,
  StatusRestoring = 4,
  StatusRestoreDone = 5,
  StatusApplyFailed = 6,
};

// The lParam of WM_PACK_UPDATE_STATUS.
enum PackUpdatePhase : int32_t {
  PhaseIndexRefresh = 1,
  PhasePackFetch = 2,
  PhaseUpdateDone = 3,
};

}  // namespace engine
