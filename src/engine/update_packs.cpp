/*
 * Brings downloaded cloth packs up to date with a remote index. UpdatePacks clears its per-run
 * members and reads the applied names from the state file. RefreshPackIndex then takes a new local
 * index only when the fetched copy matches the announced md5, loads it into m_packIndex, and lists
 * as stale each DownloadList entry whose recorded md5 differs. Each stale pack goes through
 * RefreshPack, which downloads it and, for a pack in force, rewrites the game files under the
 * state-file lock. Outcomes gather in m_packUpdateReport, and progress goes to the update window
 * as messages.
 */
#include <algorithm>
#include <mutex>
#include <string>

#include "engine/cloth_manager.h"
#include "engine/game_folders.h"
#include "engine/journal_recovery.h"
#include "engine/pack_in_force.h"
#include "engine/safe_names.h"
#include "engine/state_files.h"
#include "engine/state_lock.h"
#include "platform/code_page.h"
#include "platform/files.h"
#include "platform/game_window.h"
#include "platform/profile.h"
#include "platform/window_messages.h"
#include "settings/game_location.h"
#include "settings/process_values.h"
#include "support/crypto/file_md5.h"
#include "support/module_paths.h"
#include "support/xml/xml_document.h"
#include "support/zip/entry_path.h"

namespace engine {
namespace {

// "fmkey" values are read as into a buffer of 33 characters.
constexpr std::size_t kPackRecordBufferSize = 33;
// Default read back when the record file has no key for a pack; it is compared with the index md5
// like any recorded value.
constexpr std::string_view kMissingPackRecord = "0";
// The new index is fetched beside the old one; the name is one no pack may have.
constexpr std::string_view kNewIndexSuffix = ".tmp";

// An index record is remote input: its names must not lead a download or a file outside the
// program folder, onto the program's own files, or into a request line.
bool IsSafeIndexRecord(const ClothPackFile& pack) {
  // The file name, and the folder that is put in front of it in paths and record keys, are both
  // checked, since either one can steer where a download lands.
  return IsSafePackFileName(pack.FileNAME) && !support::IsUnsafeEntryName(pack.Folder) &&
         !HasControlCharacter(pack.Folder);
}

bool Contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

// Keeps the last progress in m_progress and posts it, with the phase, to whichever window settings
// hold at call time.
void ClothManager::SendPackUpdateStatus(int32_t progress, int32_t phase) {
  m_progress = progress;
  platform::SendMessage(settings::m_hListUpdateWnd.load(), platform::WM_PACK_UPDATE_STATUS,
                        static_cast<platform::WParam>(progress),
                        static_cast<platform::LParam>(phase));
}

std::string ClothManager::GetUpdateCookedDirectory() const {
  // Once the game path is known, the regular cooked folder is used; an empty root yields an empty
  // string, which RefreshPack treats as a missing folder.
  if (!settings::g_strGamePath.empty()) {
    return GetCookedDirectory();
  }
  // Start-up: the main window has not loaded the game location yet.
  const std::string root = GameRootOf(settings::ResolveGamePath());
  return root.empty() ? std::string() : root + std::string(kCookedSuffix);
}

bool ClothManager::CollectAppliedPackNames() {
  support::XmlDocument state;
  if (!state.LoadFile(StateFilePath()) || !EnterStateList(state, "AppliedList")) {
    return false;
  }
  // Each HZ element of AppliedList adds its FileNAME; the names later decide which downloaded
  // packs must also be written into the game.
  while (state.FindElement("HZ")) {
    m_appliedPackNames.push_back(state.GetAttribute("FileNAME"));
  }
  return false;
}

bool ClothManager::RefreshPackIndex() {
  const platform::WindowHandle window = settings::m_hListUpdateWnd.load();
  SendDownloadProgressTo(window);
  const std::string indexPath = PackIndexPath();
  // The network is touched only when the local index's md5 differs from the announced one; with a
  // matching file the step goes straight to parsing.
  if (!platform::EqualsIgnoringCase(support::FileMd5(indexPath),
                                    settings::m_strModuleListCfgFileMD5)) {
    if (IsStopRequested()) {
      m_packUpdateReport.index = PackIndexOutcome::kStopped;
      return false;
    }
    // The old index stays in place until a new one has proved to be the announced one.
    const std::string newIndexPath = indexPath + std::string(kNewIndexSuffix);
    // Clears a leftover temporary from an earlier run so that the download starts from an empty
    // file.
    platform::RemoveFile(newIndexPath);
    const int result = m_downloader.Download(settings::m_strModuleListCfgFileURL, 0, newIndexPath);
    // Any code at or above kCancelled counts as failure: kCancelled itself reports a stop, every
    // other code an unreachable index, and the old index is left as it was.
    if (result >= CHttpDownload::kCancelled) {
      platform::RemoveFile(newIndexPath);
      m_packUpdateReport.index = result == CHttpDownload::kCancelled
                                     ? PackIndexOutcome::kStopped
                                     : PackIndexOutcome::kUnreachable;
      return false;
    }
    // The replacement happens only when the fetched file has the announced md5; a wrong file is
    // deleted and the old index, if any, is still parsed below.
    if (platform::EqualsIgnoringCase(support::FileMd5(newIndexPath),
                                     settings::m_strModuleListCfgFileMD5) &&
        platform::ReplacePath(newIndexPath, indexPath)) {
      m_packUpdateReport.index = PackIndexOutcome::kReplaced;
    } else {
      platform::RemoveFile(newIndexPath);
      m_packUpdateReport.index = PackIndexOutcome::kRejected;
    }
  }
  SendPackUpdateStatus(10, PhaseIndexRefresh);

  support::XmlDocument index;
  if (index.LoadFile(indexPath)) {
    index.ResetPosition();
    if (index.FindElement("AddOnList") && index.EnterElement()) {
      // Records keyed by FileNAME: when a name appears twice, the later record wins.
      while (index.FindElement("P")) {
        ClothPackFile pack;
        pack.FileNAME = index.GetAttribute("FileNAME");
        // Nameless records are skipped; FindElement has already moved past them, so the loop still
        // advances.
        if (pack.FileNAME.empty()) {
          continue;
        }
        pack.md5 = index.GetAttribute("md5");
        pack.Folder = index.GetAttribute("Folder");
        pack.IsUnzip = index.GetAttribute("IsUnzip");
        m_packIndex[pack.FileNAME] = std::move(pack);
      }
    }
  }
  SendPackUpdateStatus(15, PhaseIndexRefresh);

  support::XmlDocument state;
  if (state.LoadFile(StateFilePath()) && EnterStateList(state, "DownloadList")) {
    while (state.FindElement("Cloth")) {
      const std::string name = state.GetAttribute("FileNAME");
      const auto found = m_packIndex.find(name);
      // Names missing from the index, and names already listed, are skipped, so each stale name
      // appears once.
      if (found == m_packIndex.end() || Contains(m_packsToUpdate, name)) {
        continue;
      }
      const ClothPackFile& pack = found->second;
      const std::string recorded =
          platform::ReadProfileString(PackRecordPath(), kPackRecordSection, pack.Folder + name,
                                      kMissingPackRecord, kPackRecordBufferSize);
      // The key is folder plus file name, the same key WritePackRecord uses, so a pack is stale
      // until its download has been recorded with the index md5.
      if (!platform::EqualsIgnoringCase(recorded, pack.md5)) {
        m_packsToUpdate.push_back(name);
      }
    }
  }
  SendPackUpdateStatus(20, PhaseIndexRefresh);
  return false;
}

ClothManager::PackRefresh ClothManager::RefreshPack(const ClothPackFile& pack,
                                                    const std::string& cookedFolder) {
  PackUpdateReport& report = m_packUpdateReport;
  // A refused record is neither downloaded nor recorded; the loop goes on with the next pack.
  if (!IsSafeIndexRecord(pack)) {
    report.refused.push_back(pack.FileNAME);
    return PackRefresh::kSkipped;
  }
  const std::string packPath = support::GetModuleDirectory() + pack.Folder + pack.FileNAME;
  const PackDownload outcome = DownloadPack(pack.Folder, pack.FileNAME, pack.md5, packPath,
                                            settings::m_hListUpdateWnd.load());
  // A failed or cancelled download ends the whole run, unlike the skips below, which only pass
  // over this pack.
  if (outcome != PackDownload::kReady) {
    if (outcome == PackDownload::kCancelled) {
      report.stopped = true;
    } else {
      report.failed.push_back(pack.FileNAME);
    }
    return PackRefresh::kEndLoop;
  }

  // Packs that are not in force need no game-file work; their record is written right after the
  // download.
  if (Contains(m_appliedPackNames, pack.FileNAME)) {
    // A stop is final: no pack's file work starts after it.
    if (IsStopRequested()) {
      report.stopped = true;
      return PackRefresh::kEndLoop;
    }
    // Until the game's files can be written, the pack stays stale so that the next start
    // writes it.
    if (cookedFolder.empty() || !platform::IsFolder(cookedFolder)) {
      report.cookedFolderMissing = true;
      report.deferred.push_back(pack.FileNAME);
      return PackRefresh::kSkipped;
    }
    if (platform::IsGameRunning()) {
      report.gameRunning = true;
      report.deferred.push_back(pack.FileNAME);
      return PackRefresh::kSkipped;
    }
    // The lock covers both recovery and the write, so no other state-file writer runs between
    // them; FinishInterruptedWork first settles any journaled step left by a killed process.
    std::lock_guard<std::mutex> lock(StateFileMutex());
    if (!engine::FinishInterruptedWork() ||
        !WritePackInForce(packPath, pack.FileNAME, cookedFolder)) {
      report.failed.push_back(pack.FileNAME);
      return PackRefresh::kSkipped;
    }
  }
  // Written only on success, so every deferred or failed pack keeps its old md5 and is listed as
  // stale on the next run.
  WritePackRecord(pack.Folder + pack.FileNAME, pack.md5);
  report.refreshed.push_back(pack.FileNAME);
  return PackRefresh::kDone;
}

bool ClothManager::UpdatePacks() {
  m_packIndex.clear();
  m_packsToUpdate.clear();
  m_appliedPackNames.clear();
  // Clearing first keeps names and outcomes of an earlier run out of this one.
  m_packUpdateReport = PackUpdateReport{};

  CollectAppliedPackNames();
  RefreshPackIndex();
  // A stopped index refresh is reported, but packs found stale against the index already on disk
  // are still processed.
  m_packUpdateReport.stopped = m_packUpdateReport.index == PackIndexOutcome::kStopped;
  m_packUpdateReport.stale = m_packsToUpdate;
  SendPackUpdateStatus(21, PhasePackFetch);
  if (m_packsToUpdate.empty()) {
    m_packUpdateReport.completed = true;
    SendPackUpdateStatus(60, PhasePackFetch);
    return false;
  }

  const std::string cookedFolder = GetUpdateCookedDirectory();
  for (const std::string& name : m_packsToUpdate) {
    const auto found = m_packIndex.find(name);
    if (found == m_packIndex.end() ||
        RefreshPack(found->second, cookedFolder) == PackRefresh::kEndLoop) {
      // Leaving here skips setting completed and the final 60 status, which tells callers that the
      // run ended early.
      return false;
    }
  }
  m_packUpdateReport.completed = true;
  SendPackUpdateStatus(60, PhasePackFetch);
  return false;
}

}  // namespace engine
