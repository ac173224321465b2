/*
 * Builds the paths of the engine's files in the module folder and saves the state file through a
 * flushed temporary that then replaces it. Temporary names combine per-process random bits with a
 * counter, so that two saves never share one. RemoveStaleStateTemporaries deletes those a killed
 * process left, matching the same name pattern. The unreadable test tells an existing, non-empty
 * file that loaded to nothing apart from a missing or empty one. The pack index and the pack
 * record are read and written here as well.
 */
#include "engine/state_files.h"

#include <atomic>
#include <cstdint>
#include <random>
#include <vector>

#include "engine/kill_point.h"
#include "platform/durable_files.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "support/module_paths.h"

namespace engine {

std::string StateFilePath() { return support::GetModuleDirectory() + std::string(kStateFileName); }

std::string PackIndexPath() {
  return support::GetModuleDirectory() + std::string(kPackIndexFileName);
}

std::string PackRecordPath() {
  return support::GetModuleDirectory() + std::string(kPackRecordFileName);
}

bool EnterStateList(support::XmlDocument& state, std::string_view list) {
  // The position is reset first, so a document left deep inside another list still finds CONFIG
  // from the top.
  state.ResetPosition();
  return state.FindElement("CONFIG") && state.EnterElement() && state.FindElement(list) &&
         state.EnterElement();
}

namespace {

constexpr std::string_view kTemporarySuffix = ".tmp";

std::string HexOf(uint64_t value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  // The width is fixed at 16 lowercase hex digits, most significant first, so 255 gives
  // "00000000000000ff".
  std::string text(16, '0');
  for (int i = 15; i >= 0; --i) {
    text[static_cast<std::size_t>(i)] = kDigits[value & 0xF];
    value >>= 4;
  }
  return text;
}

}  // namespace

std::string MakeStateTemporaryPath() {
  // Random bits keep two processes apart, the counter two saves of one process.
  static const uint64_t processBits = [] {
    std::random_device device;
    return (static_cast<uint64_t>(device()) << 32) ^ device();
  }();
  static std::atomic<uint64_t> counter{0};
  // The first save gets serial 0, so its name carries processBits unchanged. fetch_add keeps two
  // threads of one process from drawing the same count.
  const uint64_t serial = counter.fetch_add(1) * 0x9E3779B97F4A7C15ull;
  // The resulting name looks like usedcloth.data.<16 hex>.tmp, which RemoveStaleStateTemporaries
  // matches with ".*".
  return StateFilePath() + "." + HexOf(processBits ^ serial) + std::string(kTemporarySuffix);
}

bool SaveStateFile(support::XmlDocument& state) {
  return SaveStateFileThrough(state, MakeStateTemporaryPath());
}

bool SaveStateFileThrough(support::XmlDocument& state, const std::string& temporary) {
  bool saved = state.SaveFile(temporary);
  if (saved) {
    const platform::FileHandle written = platform::OpenFile(temporary, "r+b");
    // A failed reopen counts as a failed save, just as a failed flush does.
    saved = written != nullptr && platform::FlushFileToDisk(written.get());
  }
  CountFileStep();
  // On any failure the temporary is removed and the state file stays as it was.
  if (!saved || !platform::ReplacePath(temporary, StateFilePath())) {
    platform::RemoveFile(temporary);
    return false;
  }
  CountFileStep();
  return true;
}

void RemoveStaleStateTemporaries() {
  const std::string folder = support::GetModuleDirectory();
  std::vector<std::string> stale;
  platform::FolderSearch search;
  platform::FoundEntry entry;
  for (bool found = search.First(
           folder + std::string(kStateFileName) + ".*" + std::string(kTemporarySuffix), entry);
       found; found = search.Next(entry)) {
    if ((entry.attributes & platform::kAttributeDirectory) == 0) {
      stale.push_back(folder + entry.name);
    }
  }
  search.Close();
  for (const std::string& path : stale) {
    platform::RemoveFile(path);
  }
}

bool IsStateFileUnreadable(const support::XmlDocument& loaded) {
  const std::string path = StateFilePath();
  // A missing or zero-length file is not unreadable, so a first run starts from an empty state.
  return loaded.GetDocument().empty() && platform::PathExists(path) &&
         platform::GetFileSize(path) != 0;
}

bool IsStateFileUnreadable() {
  support::XmlDocument probe;
  // The load result is ignored: only whether the document came out empty matters.
  probe.LoadFile(StateFilePath());
  return IsStateFileUnreadable(probe);
}

void LookUpPack(std::string_view moduleFileName, std::string& folder, std::string& md5) {
  folder.clear();
  md5.clear();
  support::XmlDocument index;
  if (!index.LoadFile(PackIndexPath())) {
    return;
  }
  index.ResetPosition();
  if (!index.FindElement("AddOnList") || !index.EnterElement()) {
    return;
  }
  while (index.FindElement("P")) {
    // The name must match exactly, letter case included; a later P with the same name is never
    // reached.
    if (index.GetAttribute("FileNAME") == moduleFileName) {
      folder = index.GetAttribute("Folder");
      md5 = index.GetAttribute("md5");
      return;
    }
  }
}

void WritePackRecord(std::string_view key, std::string_view md5) {
  platform::WriteProfileString(PackRecordPath(), kPackRecordSection, key, md5);
}

}  // namespace engine
