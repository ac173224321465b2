/*
 * Applies a staged update at start-up. SilentUpgradeEntry returns 1 when the caller should go on
 * running as the tool, and 0 when it must stop because a staged copy was started or this process
 * is that copy. A stage that is marked ready and matches the module list is installed into the
 * program folder. When the stage holds a copy of the program, that copy is started instead and
 * does the install from the staging folder. Files are replaced by copy and rename, files in use
 * are moved aside and listed for deletion at the next start, and zipped modules are unpacked with
 * their digest recorded in fmkey.
 */
#include "upgrade/silent_upgrade.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/code_page.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/profile.h"
#include "platform/shared_memory.h"
#include "support/crypto/file_md5.h"
#include "support/file_tree.h"
#include "support/module_paths.h"
#include "support/xml/xml_document.h"
#include "support/zip/unzip_to_folder.h"
#include "support/zip/zip_extractor.h"
#include "upgrade/listed_files.h"
#include "upgrade/start_program.h"
#include "upgrade/tool_upgrade.h"

namespace upgrade {
namespace {

std::string StagingFolderOf(const std::string& toolFolder) {
  // The trailing separator lets paths below the stage be cut off by a plain prefix.
  return toolFolder + std::string(kStagingFolderName) + platform::kPathSeparator;
}

bool StartsWith(std::string_view text, std::string_view start) {
  // substr clamps to the text's length, so a start longer than the text just compares unequal.
  return text.substr(0, start.size()) == start;
}

bool EndsWith(std::string_view text, std::string_view ending) {
  return text.size() >= ending.size() && text.substr(text.size() - ending.size()) == ending;
}

std::string FileNameOf(const std::string& path) {
  // Whatever follows the directory part of the path is taken as the bare file name.
  return path.substr(support::GetPathDirectory(path).size());
}

// Both separators compare alike: the module list may be written for either system.
std::string ComparablePath(std::string path) {
  for (char& c : path) {
    if (c == '\\') {
      c = '/';
    }
  }
  return path;
}

bool StageIsReady(const std::string& stagingFolder) {
  // Only the value 1 counts as ready; a missing file or key reads as the default 0.
  return platform::ReadProfileInt(stagingFolder + std::string(kStageMarkerName),
                                  kStageMarkerSection, kStageMarkerKey, 0) == 1;
}

// The updater keeps the tool's shared memory while it stages files.
bool UpdaterIsAtWork(const std::string& toolName) {
  platform::SharedMemory mapping;
  // Only an existing mapping is opened: success means the updater still holds it.
  return mapping.OpenExisting(std::string(CToolUpgrade::kMappingPrefix) + toolName,
                              platform::ObjectScope::User);
}

void DiscardStage(const std::string& stagingFolder, const std::string& toolName) {
  // A stage the updater is still writing is left in place rather than deleted under it.
  if (!UpdaterIsAtWork(toolName)) {
    support::DeletePathTree(stagingFolder);
  }
}

void MoveAside(const std::string& destination, std::FILE* movedAsideList) {
  // Any earlier ".del" file is removed first so the move can take its name; only a move that
  // worked is written to the list, one path a line, for DeleteListedFiles at the next start.
  const std::string aside = destination + ".del";
  platform::RemoveFile(aside);
  if (platform::MovePath(destination, aside) && movedAsideList != nullptr) {
    std::fprintf(movedAsideList, "%s\n", aside.c_str());
  }
}

// Copy to a temporary name beside the destination, then one rename over it: the destination is
// the old file or the whole new one, never a torn copy.
void InstallFile(const std::string& source, const std::string& destination,
                 std::FILE* movedAsideList) {
  // A file in use is moved aside before copying, so the later rename lands on a free name.
  if (platform::PathExists(destination) && platform::IsFileInUse(destination)) {
    MoveAside(destination, movedAsideList);
  }
  const std::string temporary = destination + ".vestra-new";
  // A temporary left by an interrupted run is removed first.
  platform::RemoveFile(temporary);
  if (!platform::CopyFileKeepingPermissions(source, temporary)) {
    return;
  }
  // If the rename fails, the destination is moved aside and the rename is tried once more; if that
  // also fails, the temporary is deleted so no partial copy is left behind.
  if (!platform::ReplacePath(temporary, destination)) {
    MoveAside(destination, movedAsideList);
    if (!platform::ReplacePath(temporary, destination)) {
      platform::RemoveFile(temporary);
    }
  }
}

bool ArchiveOpens(const std::string& path) {
  support::ZipExtractor archive;
  // The archive is opened only as a check; only kZipOk counts, and an opened archive is closed
  // again.
  const bool opened = archive.OpenArchive(path) == support::kZipOk;
  if (opened) {
    archive.CloseArchive();
  }
  return opened;
}

}  // namespace

// Every staged file except the marker must be listed with a non-empty digest equal to its own, and
// a zipped module must also open as an archive. One unlisted, changed or broken file rejects the
// whole stage, while an empty stage passes.
bool StageMatchesModuleList(const std::string& stagingFolder, const std::string& toolFolder) {
  support::XmlDocument list;
  const std::string listPath = toolFolder + std::string(CToolUpgrade::kDefaultModuleListName);
  // Without the module list nothing can be checked, so the stage is refused.
  if (!platform::PathExists(listPath) || !list.LoadFile(listPath)) {
    return false;
  }
  // Staged name (zipped modules with their suffix) to the digest the list gives it.
  std::map<std::string, std::string> listed;
  list.ResetPosition();
  if (list.FindElement("AddOnList") && list.EnterElement()) {
    while (list.FindElement("P")) {
      std::string name = list.GetAttribute("Folder") + list.GetAttribute("FileNAME");
      if (list.GetAttribute("IsUnzip") == "1") {
        // Zipped modules are staged under their name plus kZippedModuleSuffix, so their key is
        // built the same way; a name listed twice keeps its last digest.
        name += kZippedModuleSuffix;
      }
      listed[ComparablePath(name)] = list.GetAttribute("md5");
    }
  }
  std::vector<std::string> staged;
  support::CollectFilesRecursive(stagingFolder, staged);
  for (const std::string& file : staged) {
    // A collected path outside the staging folder rejects the stage instead of being checked under
    // a wrong relative name.
    if (!StartsWith(file, stagingFolder)) {
      return false;
    }
    const std::string relative = file.substr(stagingFolder.size());
    if (relative == kStageMarkerName) {
      continue;
    }
    const auto entry = listed.find(ComparablePath(relative));
    if (entry == listed.end() ||
        !platform::EqualsIgnoringCase(support::FileMd5(file), entry->second) ||
        entry->second.empty() || (EndsWith(relative, kZippedModuleSuffix) && !ArchiveOpens(file))) {
      return false;
    }
  }
  return true;
}

// In StagingFolder mode this process runs from the stage. Its folder, "/t/" + staging name +
// separator, gives root "/t/", and sources are cut at that own folder. In ProgramFolder mode root
// is the program folder, and sources are cut at its staging folder.
void InstallStagedFiles(const std::string& sourceFolder, InstallSource mode) {
  std::vector<std::string> files;
  support::CollectFilesRecursive(sourceFolder, files);
  const std::string ownFolder = platform::GetExecutableFolder();
  std::string root = ownFolder;
  const std::string stagingEnding = std::string(kStagingFolderName) + platform::kPathSeparator;
  // If the own folder does not end with the staging ending, root stays the own folder, every
  // destination equals its source, and each file is skipped below.
  if (mode == InstallSource::StagingFolder && EndsWith(root, stagingEnding)) {
    root.erase(root.size() - stagingEnding.size());
  }
  const std::string sourceRoot =
      mode == InstallSource::StagingFolder ? ownFolder : StagingFolderOf(ownFolder);
  platform::FileHandle movedAsideList =
      platform::OpenFile(root + std::string(kMovedAsideListName), "wb");
  for (const std::string& file : files) {
    // Only the leading root goes: the same text further on belongs to the file's own name.
    if (!StartsWith(file, sourceRoot)) {
      continue;
    }
    const std::string relative = file.substr(sourceRoot.size());
    const std::string destination = root + relative;
    // A file whose destination is the file itself is skipped rather than copied onto itself.
    if (destination == file) {
      continue;
    }
    // Parent folders are made first, so both unpacking and copying have somewhere to write.
    platform::CreateFolderTree(support::GetPathDirectory(destination));
    if (EndsWith(relative, kZippedModuleSuffix)) {
      if (support::UnzipEveryEntryToFolder(file, support::GetPathDirectory(destination))) {
        // Only an archive that unpacked in full records its digest, under its relative name
        // without the suffix, in the fmkey record that CollectChangedModules compares with the
        // module list; a failed unpack leaves the earlier digest in place.
        platform::WriteProfileString(
            root + "fmkey", "value",
            relative.substr(0, relative.size() - kZippedModuleSuffix.size()),
            support::FileMd5(file));
      }
    } else {
      InstallFile(file, destination, movedAsideList.get());
    }
  }
}

// Returns 0 unless the command line carries kStagedCopyMarker and this program runs from the
// staging folder of the target, which is everything after the marker to the end of the line.
int RunAsStagedCopy(const std::string& argument, const SilentUpgradeContext& context) {
  const std::string commandLine = platform::GetCommandLineText();
  const std::size_t marker = commandLine.find(kStagedCopyMarker);
  if (marker == std::string::npos) {
    return 0;
  }
  const std::string target = commandLine.substr(marker + kStagedCopyMarker.size());
  const std::string ownFolder = platform::GetExecutableFolder();
  // Anywhere else the install would copy a folder onto itself or onto a stranger's.
  if (target.empty() || ownFolder != StagingFolderOf(target)) {
    return 0;
  }
  InstallStagedFiles(ownFolder, InstallSource::StagingFolder);
  // The target's marker is removed once the files are installed.
  platform::RemoveFile(target + std::string(kStageMarkerName));
  if (context.beforeSuccessorStarts) {
    context.beforeSuccessorStarts();
  }
  platform::ProcessHandle tool;
  // The tool is started from the target folder under this program's own file name, with the
  // original argument. Only a successful start removes the stage's marker, so after a failed start
  // the stage still reads as ready.
  if (StartProgram(target + FileNameOf(platform::GetProgramFileName()), argument, tool)) {
    tool.Close();
    platform::RemoveFile(ownFolder + std::string(kStageMarkerName));
  }
  // Even when the tool could not be started, this copy must not go on as the tool.
  return 1;
}

// Returns 1 when the caller should carry on as the tool, and 0 when another process has taken over
// or this one is the staged copy.
int SilentUpgradeEntry(const std::string& argument, const SilentUpgradeContext& context) {
  const std::string folder = support::GetModuleDirectory();
  // With the program folder elsewhere, the stage would be installed over the program's own
  // folder by a copy of itself.
  if (folder != platform::GetExecutableFolder()) {
    return 1;
  }
  // The updater's delete list is applied only on a run the updater started, then removed so it is
  // not applied twice.
  if (platform::GetCommandLineText().find(kUpdaterRunMarker) != std::string::npos) {
    const std::string list = folder + std::string(kUpdaterDeleteListName);
    DeleteListedFiles(list, folder);
    platform::RemoveFile(list);
  }
  // A staged copy has already done all its work, so 0 stops it here.
  if (RunAsStagedCopy(argument, context) == 1) {
    return 0;
  }
  const std::string movedAside = folder + std::string(kMovedAsideListName);
  // Files moved aside by an earlier install are deleted now, and their list is removed.
  DeleteListedFiles(movedAside, folder);
  platform::RemoveFile(movedAside);

  const std::string staging = StagingFolderOf(folder);
  // A stage that is not marked ready, or that fails the module-list check, is discarded unless the
  // updater still holds it, and the program runs unchanged.
  if (!StageIsReady(staging) || !StageMatchesModuleList(staging, folder)) {
    DiscardStage(staging, context.toolName);
    return 1;
  }
  const std::string stagedCopy = staging + FileNameOf(platform::GetProgramFileName());
  if (!platform::PathExists(stagedCopy)) {
    // With no program copy in the stage, this process installs the files itself, then drops the
    // marker and the staging tree.
    InstallStagedFiles(staging, InstallSource::ProgramFolder);
    platform::RemoveFile(folder + std::string(kStageMarkerName));
    support::DeletePathTree(staging);
    return 1;
  }
  if (context.beforeSuccessorStarts) {
    context.beforeSuccessorStarts();
  }
  platform::ProcessHandle copy;
  // The marker and the program folder go last, because RunAsStagedCopy takes everything after the
  // marker as its target. On success this process returns 0 and stops; on failure it returns 1 and
  // runs on with the stage left in place.
  if (StartProgram(stagedCopy, argument + "|" + std::string(kStagedCopyMarker) + folder, copy)) {
    copy.Close();
    return 0;
  }
  return 1;
}

}  // namespace upgrade
