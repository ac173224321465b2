#include "support/zip/unzip_to_folder.h"

#include <string>

#include "platform/files.h"
#include "platform/paths.h"
#include "support/zip/background_entry_writer.h"
#include "support/zip/entry_file.h"
#include "support/zip/entry_path.h"
#include "support/zip/zip_extractor.h"

namespace support {
namespace {

// The archive is opened after the current folder changes, so a relative path must be anchored
// to the folder it was meant for first.
std::string AnchoredPath(std::string_view path, const std::string& currentFolder) {
  const bool absolute =
      !path.empty() && (platform::IsPathSeparator(path[0]) || (path.size() >= 2 && path[1] == ':'));
  if (absolute || currentFolder.empty()) {
    return std::string(path);
  }
  std::string anchored = currentFolder;
  if (!platform::IsPathSeparator(anchored.back())) {
    anchored.push_back(platform::kPathSeparator);
  }
  anchored.append(path);
  return anchored;
}

void ClearReadOnly(const char* path) {
  const uint32_t attributes = platform::GetAttributes(path);
  if (attributes != platform::kInvalidAttributes &&
      (attributes & platform::kAttributeReadOnly) != 0) {
    platform::SetAttributes(path, attributes & ~platform::kAttributeReadOnly);
  }
}

// Extracts every safe entry; false when the archive could not be opened. missed counts the
// entries that were skipped or failed.
bool ExtractAll(std::string_view archivePath, std::string_view folder, int& missed) {
  missed = 0;
  if (!platform::PathExists(archivePath)) {
    return false;
  }
  const std::string previousFolder = platform::GetCurrentFolder();
  const std::string archive = AnchoredPath(archivePath, previousFolder);
  if (!platform::SetCurrentFolder(folder)) {
    return false;
  }
  ZipExtractor extractor;
  if (extractor.OpenArchive(archive) != kZipOk) {
    platform::SetCurrentFolder(previousFolder);
    return false;
  }
  {
    // Inflating stays on this thread while the files are written on the writer's; each entry's
    // result arrives there, in order.
    BackgroundEntryWriter writer(
        CurrentFolderAsRoot(), [&missed](const ArchiveEntry& written, uint32_t result) {
          if (result != kZipOk) {
            ++missed;
          }
          // Extraction makes a file read-only only when the entry says
          // so, and kZipNoFile means no file was made at all.
          if (result != kZipNoFile && (written.attributes & platform::kAttributeReadOnly) != 0) {
            ClearReadOnly(written.name);
          }
        });
    ArchiveEntry entry;
    extractor.GetEntry(-1, entry);
    const int count = entry.index;
    for (int index = 0; index < count; ++index) {
      if (extractor.GetEntry(index, entry) != kZipOk || IsUnsafeEntryName(entry.name)) {
        // Skipped: it counts as missed, and no file of it was made.
        writer.Report(entry, kZipNoFile);
        continue;
      }
      const uint32_t handed = extractor.ExtractEntryInBackground(index, entry.name, writer);
      if (handed != kZipOk) {
        writer.Report(entry, handed);
      }
    }
    writer.Finish();
  }
  extractor.CloseArchive();
  platform::SetCurrentFolder(previousFolder);
  return true;
}

}  // namespace

bool UnzipToFolder(std::string_view archivePath, std::string_view folder) {
  int missed = 0;
  return ExtractAll(archivePath, folder, missed);
}

bool UnzipEveryEntryToFolder(std::string_view archivePath, std::string_view folder) {
  int missed = 0;
  return ExtractAll(archivePath, folder, missed) && missed == 0;
}

}  // namespace support
