#include "support/zip/zip_extractor.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "platform/files.h"
#include "platform/paths.h"
#include "support/zip/central_directory.h"
#include "support/zip/entry_metadata.h"
#include "support/zip/entry_path.h"
#include "support/zip/entry_stream.h"

namespace support {

struct ArchiveState {
  CentralDirectory directory;
  ArchiveEntry cachedEntry;
  int cachedIndex = -1;
  // Where the cached entry's data starts, learnt from its local header.
  uint64_t cachedDataOffset = 0;
  // The current folder when the archive was opened, ending in a separator.
  std::string rootFolder;
  // The folder part of the last target that a file was created in. Archives keep the
  // entries of a folder together, so the next target usually lies there too and its folders
  // need no second round of creation calls.
  std::string lastTargetFolder;
};

namespace {

static_assert(kMaxEntryNameLength < kArchiveEntryNameSize, "an entry name must fit with its NUL");

uint32_t CheckHandle(const ArchiveHandle* handle) {
  if (handle == nullptr) {
    return kZipBadArgument;
  }
  if (handle->kind != kArchiveHandleKind) {
    return kZipNotArchiveHandle;
  }
  return handle->state == nullptr ? kZipBadArgument : kZipOk;
}

bool IsEntryIndex(const ArchiveState& state, int index) {
  return index >= 0 && static_cast<uint32_t>(index) < state.directory.entryCount();
}

std::string CurrentFolderAsRoot() {
  std::string root = platform::GetCurrentFolder();
  if (!root.empty() && !platform::IsPathSeparator(root.back())) {
    root.push_back(platform::kPathSeparator);
  }
  return root;
}

uint32_t DescribeEntry(ArchiveState& state, int index, ArchiveEntry& out) {
  if (index == state.cachedIndex) {
    out = state.cachedEntry;
    return kZipOk;
  }
  uint32_t result = state.directory.GoToEntry(static_cast<uint32_t>(index));
  if (result != kZipOk) {
    return result;
  }
  LocalEntry local;
  result = state.directory.ReadLocalEntry(local);
  if (result != kZipOk) {
    return result;
  }
  const CentralRecord& record = state.directory.current();
  ArchiveEntry entry;
  entry.index = index;
  std::memcpy(entry.name, record.name.data(), record.name.size());
  entry.name[record.name.size()] = '\0';
  entry.attributes = AttributesFromExternal(record.externalAttributes);
  platform::FileTime dosTime = 0;
  if (!platform::DosDateTimeToFileTime(record.dosDate, record.dosTime, dosTime)) {
    dosTime = 0;
  }
  entry.accessTime = dosTime;
  entry.creationTime = dosTime;
  entry.modificationTime = dosTime;
  ApplyExtendedTimestamp(local.extra, entry);
  entry.compressedSize = record.compressedSize;
  entry.uncompressedSize = record.uncompressedSize;

  state.cachedEntry = entry;
  state.cachedIndex = index;
  state.cachedDataOffset = local.dataOffset;
  out = entry;
  return kZipOk;
}

// The folder part of a target: the text before its last separator (empty when none).
std::string_view TargetFolder(std::string_view target) {
  const std::size_t separator = FindLastPathSeparator(target);
  return separator == std::string_view::npos ? std::string_view() : target.substr(0, separator);
}

// Creates the folders of a relative target below the root; an absolute target's folders must
// exist already.
void PrepareTargetFolder(const ArchiveState& state, std::string_view target) {
  const std::string_view folder = TargetFolder(target);
  if (!folder.empty() && folder != state.lastTargetFolder && !IsUnsafeEntryName(folder)) {
    EnsureFolderPath(state.rootFolder, folder);
  }
}

const platform::FileTime* TimeOrNone(const platform::FileTime& time) {
  return time != 0 ? &time : nullptr;
}

uint32_t WriteEntry(ArchiveState& state, const ArchiveEntry& entry, std::string_view target) {
  platform::FileHandle output = platform::OpenFile(target, "wb");
  if (!output) {
    return kZipNoFile;
  }
  // Every block goes out in one write of its own; a stream buffer would only split it. Should
  // the switch fail, writing merely stays buffered.
  static_cast<void>(std::setvbuf(output.get(), nullptr, _IONBF, 0));
  EntryStream stream(state.directory.file(), state.directory.current(), state.cachedDataOffset);
  std::FILE* file = output.get();
  const EntryStream::Outcome outcome =
      stream.CopyTo([file](const uint8_t* bytes, std::size_t count) {
        return std::fwrite(bytes, 1, count, file) == count;
      });
  uint32_t result = outcome == EntryStream::Outcome::kEnded ? kZipOk : kZipWriteFailed;
  if (std::fflush(file) != 0 || std::ferror(file) != 0) {
    result = kZipWriteFailed;
  }
  output.reset();
  if (result == kZipOk) {
    platform::SetFileTimes(target, TimeOrNone(entry.creationTime), TimeOrNone(entry.accessTime),
                           TimeOrNone(entry.modificationTime));
  }
  // Plain files need no call; anything else (read-only above all) is applied once the bytes are
  // in, since a read-only file could not be written.
  if (entry.attributes != platform::kAttributeNormal) {
    platform::SetAttributes(target, entry.attributes);
  }
  return result;
}

}  // namespace

ArchiveHandle* OpenArchive(std::string_view path) {
  auto state = std::make_unique<ArchiveState>();
  state->rootFolder = CurrentFolderAsRoot();
  const uint32_t result = state->directory.Open(path);
  SetLastZipResult(result);
  if (result != kZipOk) {
    return nullptr;
  }
  return new ArchiveHandle{kArchiveHandleKind, state.release()};
}

uint32_t GetEntry(ArchiveHandle* handle, int index, ArchiveEntry& out) {
  const uint32_t handleResult = CheckHandle(handle);
  if (handleResult != kZipOk) {
    return SetLastZipResult(handleResult);
  }
  ArchiveState& state = *handle->state;
  if (index == -1) {
    out = ArchiveEntry{};
    out.index = static_cast<int>(state.directory.entryCount());
    return SetLastZipResult(kZipOk);
  }
  if (!IsEntryIndex(state, index)) {
    return SetLastZipResult(kZipBadArgument);
  }
  return SetLastZipResult(DescribeEntry(state, index, out));
}

uint32_t ExtractEntry(ArchiveHandle* handle, int index, std::string_view target) {
  const uint32_t handleResult = CheckHandle(handle);
  if (handleResult != kZipOk) {
    return SetLastZipResult(handleResult);
  }
  ArchiveState& state = *handle->state;
  if (!IsEntryIndex(state, index)) {
    return SetLastZipResult(kZipBadArgument);
  }
  ArchiveEntry entry;
  if (state.directory.GoToEntry(static_cast<uint32_t>(index)) != kZipOk ||
      DescribeEntry(state, index, entry) != kZipOk) {
    // Without a readable entry there is nothing to write; no empty file is left behind.
    return SetLastZipResult(kZipWriteFailed);
  }
  if ((entry.attributes & platform::kAttributeDirectory) != 0) {
    EnsureFolderPath(state.rootFolder, entry.name);
    return SetLastZipResult(kZipOk);
  }
  PrepareTargetFolder(state, target);
  const uint32_t result = WriteEntry(state, entry, target);
  if (result != kZipNoFile) {
    state.lastTargetFolder = TargetFolder(target);
  }
  return SetLastZipResult(result);
}

uint32_t CloseArchive(ArchiveHandle* handle) {
  const uint32_t handleResult = CheckHandle(handle);
  if (handleResult != kZipOk) {
    return SetLastZipResult(handleResult);
  }
  delete handle->state;
  delete handle;
  return SetLastZipResult(kZipOk);
}

ZipExtractor::~ZipExtractor() {
  if (handle_ != nullptr) {
    support::CloseArchive(handle_);
  }
}

uint32_t ZipExtractor::OpenArchive(std::string_view path) {
  if (handle_ != nullptr) {
    return SetLastZipResult(kZipAlreadyOpen);
  }
  handle_ = support::OpenArchive(path);
  return GetLastZipResult();
}

uint32_t ZipExtractor::GetEntry(int index, ArchiveEntry& out) {
  return support::GetEntry(handle_, index, out);
}

uint32_t ZipExtractor::ExtractEntry(int index, std::string_view target) {
  return support::ExtractEntry(handle_, index, target);
}

uint32_t ZipExtractor::CloseArchive() {
  const uint32_t result = support::CloseArchive(handle_);
  handle_ = nullptr;
  return result;
}

}  // namespace support
