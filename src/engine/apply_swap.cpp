#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "engine/applied_list.h"
#include "engine/cloth_manager.h"
#include "engine/game_files.h"
#include "engine/journal_recovery.h"
#include "engine/kill_point.h"
#include "engine/pack_archive.h"
#include "engine/safe_names.h"
#include "engine/state_files.h"
#include "engine/state_lock.h"
#include "engine/swap_journal.h"
#include "platform/files.h"
#include "platform/window_messages.h"
#include "settings/process_values.h"
#include "support/module_paths.h"
#include "support/xml/xml_document.h"
#include "support/zip/entry_path.h"
#include "support/zip/zip_extractor.h"

namespace engine {
namespace {

// Whether the state file already records this costume's pack and the pack is still on disk.
bool IsPackRecorded(support::XmlDocument& state, const std::string& programFolder,
                    const std::string& packFolder, const std::string& clothesInfoId) {
  if (!EnterStateList(state, "DownloadList")) {
    return false;
  }
  while (state.FindElement("Cloth")) {
    if (state.GetAttribute("Id") == clothesInfoId) {
      return platform::PathExists(programFolder + packFolder + state.GetAttribute("FileNAME"));
    }
  }
  return false;
}

// One archive entry as the swap will treat it; an empty name is skipped.
struct PlannedEntry {
  int index = 0;
  std::string name;
};

// Everything the swap will change, worked out before the first change and journaled.
struct SwapPlan {
  std::vector<JournalRecord> undo;  // the earlier swap of the same body, to put back
  std::vector<PlannedEntry> entries;
  std::map<std::string, OriginalKind> kinds;
  SwapJournal journal;
};

void Journal(SwapPlan& plan, const std::string& cookedFolder, const std::string& name,
             bool listedInForce) {
  if (plan.kinds.count(name) == 0) {
    const OriginalKind kind = ClassifyGameFile(cookedFolder, name, listedInForce);
    plan.kinds.emplace(name, kind);
    plan.journal.records.push_back({name, kind});
  }
}

// The earlier swap of the same body is undone so that every replaced file stays listed in some
// "Files" text until it is restored; a name that another swap in force still lists stays as it
// is, since that swap still needs its backup.
void PlanUndo(support::XmlDocument& state, const std::string& cookedFolder,
              const std::string& bodyKey, SwapPlan& plan) {
  std::vector<std::string> sameBody;
  std::set<std::string> otherBodies;
  bool found = false;
  if (EnterStateList(state, "AppliedList")) {
    while (state.FindElement("HZ")) {
      std::vector<std::string> names = SafeGameFileNames(state.GetAttribute("Files"));
      if (!found && state.GetAttribute("Race") + state.GetAttribute("Gender") == bodyKey) {
        found = true;
        sameBody = std::move(names);
      } else {
        otherBodies.insert(names.begin(), names.end());
      }
    }
  }
  for (const std::string& name : sameBody) {
    if (otherBodies.count(name) == 0 && plan.kinds.count(name) == 0) {
      Journal(plan, cookedFolder, name, true);
      plan.undo.push_back(plan.journal.records.back());
    }
  }
}

// The entries to extract, in archive order: a folder entry names no game file, and a name that
// climbs out of the cooked-package folder or takes a backup's place is never followed.
void PlanEntries(support::ZipExtractor& archive, int entryCount, const std::string& cookedFolder,
                 const std::set<std::string>& listedInForce, SwapPlan& plan) {
  support::ArchiveEntry entry;
  for (int index = 0; index < entryCount; ++index) {
    PlannedEntry planned{index, {}};
    if (archive.GetEntry(index, entry) == support::kZipOk && IsSafeGameFileName(entry.name) &&
        (entry.attributes & platform::kAttributeDirectory) == 0 &&
        !platform::IsFolder(cookedFolder + entry.name)) {
      planned.name = entry.name;
      Journal(plan, cookedFolder, planned.name, listedInForce.count(planned.name) != 0);
    }
    plan.entries.push_back(std::move(planned));
  }
}

void RecordSwap(support::XmlDocument& state, bool stateLoaded, const ClothSwapRequest& request,
                const std::string& files) {
  if (stateLoaded) {
    state.ResetPosition();
  } else {
    state.SetDocument(kStateDeclaration);
  }
  const auto findOrAdd = [&state](std::string_view name) {
    if (!state.FindElement(name)) {
      state.AddElement(name);
    }
    state.EnterElement();
  };
  findOrAdd("CONFIG");
  findOrAdd("AppliedList");
  const std::string bodyKey = request.Race + request.Gender;
  while (state.FindElement("HZ")) {
    if (state.GetAttribute("Race") + state.GetAttribute("Gender") == bodyKey) {
      state.RemoveElement();
      break;
    }
  }
  state.AddElement("HZ");
  state.SetAttribute("Race", request.Race);
  state.SetAttribute("Gender", request.Gender);
  state.SetAttribute("ClothId", request.ClothesInfoId);
  state.SetAttribute("FormClothName", request.FormClothesName);
  state.SetAttribute("ToClothName", request.ToClothesName);
  state.SetAttribute("FileNAME", request.ModuleFileName);
  state.SetAttribute("Files", files);

  state.ResetPosition();
  state.FindElement("CONFIG");
  state.EnterElement();
  findOrAdd("DownloadList");
  while (state.FindElement("Cloth")) {
    if (state.GetAttribute("Id") == request.ClothesInfoId) {
      return;
    }
  }
  state.AddElement("Cloth");
  state.SetAttribute("FileNAME", request.ModuleFileName);
  state.SetAttribute("Id", request.ClothesInfoId);
  state.SetAttribute("Name", request.ToClothesName);
  state.SetAttribute("Gender", request.Gender);
  state.SetAttribute("Race", request.Race);
}

}  // namespace

bool ClothManager::ApplySwap(const std::string& ModuleFileName, const std::string& ClothesInfoId,
                             const std::string& FormClothesName, const std::string& ToClothesName,
                             const std::string& Gender, const std::string& Race) {
  return ApplySwap(ClothSwapRequest{ModuleFileName, ClothesInfoId, FormClothesName, ToClothesName,
                                    Gender, Race});
}

bool ClothManager::ApplySwap(const ClothSwapRequest& request) {
  m_progress = 0;
  const std::string cookedFolder = GetCookedDirectory();
  const std::string bodyKey = request.Race + request.Gender;
  const std::string programFolder = support::GetModuleDirectory();

  std::string packFolder;
  std::string expectedMd5;
  LookUpPack(request.ModuleFileName, packFolder, expectedMd5);
  // The page and the pack index are remote: their names must not reach outside our folders,
  // onto our own files or into a request line.
  if (!IsSafePackFileName(request.ModuleFileName) || support::IsUnsafeEntryName(packFolder) ||
      HasControlCharacter(packFolder)) {
    SendSwapStatus(0, StatusApplyFailed);
    return false;
  }
  if (IsStopRequested()) {
    return false;
  }

  std::lock_guard<std::mutex> lock(StateFileMutex());
  // A state file that cannot be read would be replaced by one that forgets every swap in force.
  if (!engine::FinishInterruptedWork()) {
    SendSwapStatus(0, StatusApplyFailed);
    return false;
  }
  support::XmlDocument state;
  const bool stateLoaded = state.LoadFile(StateFilePath());
  if (!stateLoaded && IsStateFileUnreadable(state)) {
    SendSwapStatus(0, StatusApplyFailed);
    return false;
  }
  const bool needsDownload =
      !stateLoaded || !IsPackRecorded(state, programFolder, packFolder, request.ClothesInfoId);
  const std::string packPath = programFolder + packFolder + request.ModuleFileName;

  if (needsDownload) {
    m_progress = 0;
    const PackDownload outcome = DownloadPack(packFolder, request.ModuleFileName, expectedMd5,
                                              packPath, settings::m_hSwapWnd.load());
    if (outcome == PackDownload::kCancelled) {
      return false;
    }
    if (outcome == PackDownload::kFailed) {
      SendSwapStatus(0, StatusDownloading);
      return false;
    }
    WritePackRecord(packFolder + request.ModuleFileName, expectedMd5);
    SendSwapStatus(100, StatusDownloading);
  }

  SendSwapStatus(0, StatusReplacing);
  if (!platform::PathExists(packPath)) {
    return false;
  }
  if (!platform::IsFolder(cookedFolder)) {
    SendSwapStatus(0, StatusApplyFailed);
    return false;
  }

  // The pack is checked before anything in the game changes: a pack that is no archive, or an
  // unreasonably large one, leaves the game as it was.
  support::ZipExtractor archive;
  int entryCount = 0;
  if (!OpenPackArchive(archive, packPath, entryCount)) {
    SendSwapStatus(0, StatusApplyFailed);
    return false;
  }
  if (IsStopRequested()) {
    return false;
  }

  SwapPlan plan;
  plan.journal.kind = JournalKind::kApply;
  plan.journal.cookedFolder = cookedFolder;
  if (stateLoaded) {
    PlanUndo(state, cookedFolder, bodyKey, plan);
  }
  PlanEntries(archive, entryCount, cookedFolder,
              stateLoaded ? ListedGameFiles(state) : std::set<std::string>{}, plan);
  std::string temporaryPath;
  if (!MakeJournaledStateTemporary(plan.journal, temporaryPath) || !WriteJournal(plan.journal)) {
    platform::RemoveFile(temporaryPath);
    SendSwapStatus(0, StatusApplyFailed);
    return false;
  }

  for (const JournalRecord& record : plan.undo) {
    PutBackGameFile(cookedFolder, record.name, record.kind);
  }
  std::string files;
  for (const PlannedEntry& planned : plan.entries) {
    SendSwapStatus((90 * planned.index) / entryCount, StatusReplacing);
    if (planned.name.empty() ||
        !PrepareGameFile(cookedFolder, planned.name, plan.kinds.at(planned.name))) {
      continue;
    }
    if (!files.empty()) {
      files += '|';
    }
    files += planned.name;
    const std::string target = cookedFolder + planned.name;
    archive.ExtractEntry(planned.index, target);
    CountFileStep();
    platform::SetAttributes(target, platform::kAttributeNormal);
  }
  archive.CloseArchive();
  SendSwapStatus(90, StatusReplacing);

  RecordSwap(state, stateLoaded, request, files);
  if (!SaveStateFileThrough(state, temporaryPath)) {
    // Unrecorded changes would be out of every restore's reach: they are undone now.
    RollBackStep(plan.journal);
    RemoveJournal();
    SendSwapStatus(0, StatusApplyFailed);
    return false;
  }
  RemoveJournal();

  SendSwapStatus(100, StatusReplacing);
  SendSwapStatus(100, StatusApplyDone);
  return false;
}

}  // namespace engine
