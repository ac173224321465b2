/*
 * Opens a pack archive and takes entry -1's index field as the entry count, refusing the archive
 * when that count is below 0 or above kMaxPackEntries.
 */
#include "engine/pack_archive.h"

#include "engine/cloth_records.h"

namespace engine {

bool OpenPackArchive(support::ZipExtractor& archive, const std::string& packPath, int& entryCount) {
  support::ArchiveEntry entry;
  if (archive.OpenArchive(packPath) != support::kZipOk ||
      archive.GetEntry(-1, entry) != support::kZipOk || entry.index < 0 ||
      entry.index > kMaxPackEntries) {
    return false;
  }
  entryCount = entry.index;
  return true;
}

}  // namespace engine
