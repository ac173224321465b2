/*
 * Writes a refreshed pack whose swap is in force into the cooked folder, under a journal.
 * WritePackInForce loads the state file, opens the archive and plans the entries to write,
 * classifying each one in a journal record. Before any game file changes, it reserves a state
 * temporary and writes the journal. Listed files are then rewritten through a twin, and new ones
 * are prepared and extracted. The new names join this pack's swaps and the state file is saved
 * through the journaled temporary. A failed save rolls the journal back, and the journal is
 * removed in both cases.
 */
#include "engine/pack_in_force.h"

#include <set>
#include <string>
#include <vector>

#include "engine/applied_list.h"
#include "engine/game_files.h"
#include "engine/journal_recovery.h"
#include "engine/kill_point.h"
#include "engine/pack_archive.h"
#include "engine/safe_names.h"
#include "engine/state_files.h"
#include "engine/swap_journal.h"
#include "platform/files.h"
#include "support/xml/xml_document.h"
#include "support/zip/zip_extractor.h"

namespace engine {
namespace {

// One entry to write: its archive index, its name, and whether this pack's swaps do not list it
// yet.
struct PlannedWrite {
  int index = 0;
  std::string name;
  bool isNew = false;
};

// The names that the swaps of this pack list.
std::set<std::string> NamesListedByPack(support::XmlDocument& state, const std::string& packName) {
  std::set<std::string> names;
  if (EnterStateList(state, "AppliedList")) {
    // Every HZ whose FileNAME matches contributes, so a pack with two swaps yields the union of
    // their Files.
    while (state.FindElement("HZ")) {
      if (state.GetAttribute("FileNAME") == packName) {
        for (std::string& name : SafeGameFileNames(state.GetAttribute("Files"))) {
          names.insert(std::move(name));
        }
      }
    }
  }
  return names;
}

// Adds the new names, in archive order, to the "Files" of every swap of this pack.
void ListNewNames(support::XmlDocument& state, const std::string& packName,
                  const std::vector<std::string>& added) {
  if (added.empty() || !EnterStateList(state, "AppliedList")) {
    return;
  }
  while (state.FindElement("HZ")) {
    if (state.GetAttribute("FileNAME") != packName) {
      continue;
    }
    std::string files = state.GetAttribute("Files");
    for (const std::string& name : added) {
      // A "|" goes only between names. Adding {a, b} to an empty Files gives "a|b", and to "x"
      // gives "x|a|b".
      if (!files.empty()) {
        files += '|';
      }
      files += name;
    }
    state.SetAttribute("Files", files);
  }
}

// A listed game file gets its new bytes in one rename.
bool RewriteThroughTwin(support::ZipExtractor& archive, int index, const std::string& target) {
  const std::string twin = RewriteTwinOf(target);
  platform::SetAttributes(twin, platform::kAttributeNormal);
  platform::RemoveFile(twin);
  const bool extracted = archive.ExtractEntry(index, twin) == support::kZipOk;
  CountFileStep();
  platform::SetAttributes(twin, platform::kAttributeNormal);
  platform::SetAttributes(target, platform::kAttributeNormal);
  // On a failed extraction or replace the twin is deleted and the game file keeps its old bytes.
  // Only a successful replace counts the second step.
  if (!extracted || !platform::ReplacePath(twin, target)) {
    platform::RemoveFile(twin);
    return false;
  }
  CountFileStep();
  return true;
}

}  // namespace

bool WritePackInForce(const std::string& packPath, const std::string& packName,
                      const std::string& cookedFolder) {
  support::XmlDocument state;
  if (!state.LoadFile(StateFilePath())) {
    return false;
  }
  support::ZipExtractor archive;
  int entryCount = 0;
  if (!OpenPackArchive(archive, packPath, entryCount)) {
    return false;
  }

  const std::set<std::string> ownNames = NamesListedByPack(state, packName);
  const std::set<std::string> listedNames = ListedGameFiles(state);
  std::vector<PlannedWrite> writes;
  std::set<std::string> planned;
  support::ArchiveEntry entry;
  SwapJournal journal;
  journal.kind = JournalKind::kApply;
  journal.cookedFolder = cookedFolder;
  for (int index = 0; index < entryCount; ++index) {
    if (archive.GetEntry(index, entry) != support::kZipOk || !IsSafeGameFileName(entry.name) ||
        (entry.attributes & platform::kAttributeDirectory) != 0) {
      continue;
    }
    const std::string name = entry.name;
    // A name that is a folder in the game, or that appeared earlier in the archive, is skipped, so
    // the first entry with a duplicated name wins.
    if (platform::IsFolder(cookedFolder + name) || !planned.insert(name).second) {
      continue;
    }
    // Listed names are journaled too, so that a crash in the middle of a rewrite leaves no twin.
    const bool isNew = ownNames.count(name) == 0;
    // A name is written when this pack lists it (a rewrite) or when no swap lists it (new). A name
    // listed only by pack B gives isNew true and a listed name, so it is left out of both the
    // writes and the journal.
    if (!isNew || listedNames.count(name) == 0) {
      writes.push_back({index, name, isNew});
      // writes and journal.records grow together, so record i in the loop below belongs to
      // writes[i].
      journal.records.push_back({name, ClassifyGameFile(cookedFolder, name, !isNew)});
    }
  }

  std::string temporaryPath;
  // The temporary exists and the journal names it before any game file changes. On failure the
  // temporary is deleted and the game is untouched.
  if (!MakeJournaledStateTemporary(journal, temporaryPath) || !WriteJournal(journal)) {
    platform::RemoveFile(temporaryPath);
    return false;
  }

  bool everyEntryWritten = true;
  std::vector<std::string> added;
  std::size_t record = 0;
  for (const PlannedWrite& write : writes) {
    const std::string target = cookedFolder + write.name;
    const OriginalKind kind = journal.records[record++].kind;
    if (!write.isNew) {
      // A failure is kept in everyEntryWritten, but the loop goes on with the other entries.
      everyEntryWritten = RewriteThroughTwin(archive, write.index, target) && everyEntryWritten;
      continue;
    }
    // PrepareGameFile gets the kind classified at planning time. When it fails, the name is
    // neither listed nor extracted.
    if (!PrepareGameFile(cookedFolder, write.name, kind)) {
      everyEntryWritten = false;
      continue;
    }
    // Listed even when the extraction fails: the backup made above must stay within a restore's
    // reach.
    added.push_back(write.name);
    everyEntryWritten =
        archive.ExtractEntry(write.index, target) == support::kZipOk && everyEntryWritten;
    CountFileStep();
    platform::SetAttributes(target, platform::kAttributeNormal);
  }
  archive.CloseArchive();

  ListNewNames(state, packName, added);
  if (!SaveStateFileThrough(state, temporaryPath)) {
    // New files that no record lists would be out of every restore's reach: they go again.
    RollBackStep(journal);
    RemoveJournal();
    return false;
  }
  // The result can be false after a successful save: the names are recorded, but some entry was
  // not written.
  RemoveJournal();
  return everyEntryWritten;
}

}  // namespace engine
