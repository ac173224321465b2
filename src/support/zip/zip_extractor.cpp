/*
 * Opens zip archives through a handle and writes their entries to files, either directly or
 * through a BackgroundEntryWriter. Each handle owns an ArchiveState whose central directory points
 * at one entry at a time. DescribeEntry reads that entry's central and local records and caches
 * the description along with where its body starts. Both ways of extracting then stream the body
 * from that offset with EntryStream. Every public call records its code as the last result, and a
 * handle lives from a successful OpenArchive until CloseArchive.
 */
#include "support/zip/zip_extractor.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "platform/files.h"
#include "platform/paths.h"
#include "support/zip/background_entry_writer.h"
#include "support/zip/central_directory.h"
#include "support/zip/entry_file.h"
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

// The checks run in this order: a null handle gives kZipBadArgument, a handle of another kind
// gives kZipNotArchiveHandle, and an archive handle without state gives kZipBadArgument again.
uint32_t CheckHandle(const ArchiveHandle* handle) {
  if (handle == nullptr) {
    return kZipBadArgument;
  }
  if (handle->kind != kArchiveHandleKind) {
    return kZipNotArchiveHandle;
  }
  return handle->state == nullptr ? kZipBadArgument : kZipOk;
}

// Negative indices are rejected before the unsigned comparison, so -1 never wraps into range.
bool IsEntryIndex(const ArchiveState& state, int index) {
  return index >= 0 && static_cast<uint32_t>(index) < state.directory.entryCount();
}

uint32_t DescribeEntry(ArchiveState& state, int index, ArchiveEntry& out) {
  // A cache hit returns without moving the directory. Callers that go on to read the entry's body
  // must position the directory themselves.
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
  // The static_assert above makes room in entry.name for a name of kMaxEntryNameLength characters
  // plus its NUL.
  std::memcpy(entry.name, record.name.data(), record.name.size());
  entry.name[record.name.size()] = '\0';
  entry.attributes = AttributesFromExternal(record.externalAttributes);
  // A DOS date and time that cannot be converted leaves all three times at 0. The local header's
  // extended-timestamp field may then replace any of them.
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

uint32_t WriteEntry(ArchiveState& state, const ArchiveEntry& entry, std::string_view target) {
  EntryFile output;
  if (!output.Open(target)) {
    return kZipNoFile;
  }
  EntryStream stream(state.directory.file(), state.directory.current(), state.cachedDataOffset);
  const EntryStream::Outcome outcome = stream.CopyTo(
      [&output](const uint8_t* bytes, std::size_t count) { return output.Write(bytes, count); });
  // Close is told whether the body ended normally, and its return becomes the entry's result. By
  // EntryStream's rules a corrupt deflate stream also counts as ended, so the file keeps what was
  // produced.
  return output.Close(entry, outcome == EntryStream::Outcome::kEnded);
}

}  // namespace

ArchiveHandle* OpenArchive(std::string_view path) {
  auto state = std::make_unique<ArchiveState>();
  state->rootFolder = CurrentFolderAsRoot();
  const uint32_t result = state->directory.Open(path);
  SetLastZipResult(result);
  // On failure the unique_ptr frees the state. On success ownership passes to the new handle, and
  // only CloseArchive gives it up.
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

namespace {

// The checks both ways of extracting make before any file work; kZipOk when entry describes an
// entry that can be extracted.
uint32_t PrepareExtraction(ArchiveHandle* handle, int index, ArchiveEntry& entry) {
  const uint32_t handleResult = CheckHandle(handle);
  if (handleResult != kZipOk) {
    return handleResult;
  }
  ArchiveState& state = *handle->state;
  if (!IsEntryIndex(state, index)) {
    return kZipBadArgument;
  }
  // GoToEntry runs first even though DescribeEntry may answer from its cache, because the stream
  // later reads state.directory.current(), which must be this entry. Any failure here becomes
  // kZipWriteFailed, before a target file is opened.
  if (state.directory.GoToEntry(static_cast<uint32_t>(index)) != kZipOk ||
      DescribeEntry(state, index, entry) != kZipOk) {
    // Without a readable entry there is nothing to write; no empty file is left behind.
    return kZipWriteFailed;
  }
  return kZipOk;
}

}  // namespace

uint32_t ExtractEntry(ArchiveHandle* handle, int index, std::string_view target) {
  ArchiveEntry entry;
  const uint32_t prepared = PrepareExtraction(handle, index, entry);
  if (prepared != kZipOk) {
    return SetLastZipResult(prepared);
  }
  ArchiveState& state = *handle->state;
  // A directory entry only has its folder chain created below the root. Target is unused and no
  // file is written.
  if ((entry.attributes & platform::kAttributeDirectory) != 0) {
    EnsureFolderPath(state.rootFolder, entry.name);
    return SetLastZipResult(kZipOk);
  }
  PrepareTargetFolder(state.rootFolder, state.lastTargetFolder, target);
  const uint32_t result = WriteEntry(state, entry, target);
  // The folder is remembered only when a file was created. After kZipNoFile, the next target's
  // folders are prepared again in full.
  if (result != kZipNoFile) {
    state.lastTargetFolder = TargetFolder(target);
  }
  return SetLastZipResult(result);
}

uint32_t ExtractEntryInBackground(ArchiveHandle* handle, int index, std::string_view target,
                                  BackgroundEntryWriter& writer) {
  ArchiveEntry entry;
  const uint32_t prepared = PrepareExtraction(handle, index, entry);
  if (prepared != kZipOk) {
    return SetLastZipResult(prepared);
  }
  if ((entry.attributes & platform::kAttributeDirectory) != 0) {
    writer.MakeFolder(entry);
    return SetLastZipResult(kZipOk);
  }
  ArchiveState& state = *handle->state;
  writer.BeginFile(entry, target);
  // The sink always accepts, so this stream never ends in kSinkFailed. Failures of the file work
  // are the writer's to report.
  EntryStream stream(state.directory.file(), state.directory.current(), state.cachedDataOffset);
  const EntryStream::Outcome outcome =
      stream.CopyTo([&writer](const uint8_t* bytes, std::size_t count) {
        writer.Write(bytes, count);
        return true;
      });
  writer.EndFile(outcome == EntryStream::Outcome::kEnded);
  // kZipOk only means the entry was handed over. The writer reports the file's own result later,
  // on its thread.
  return SetLastZipResult(kZipOk);
}

uint32_t CloseArchive(ArchiveHandle* handle) {
  const uint32_t handleResult = CheckHandle(handle);
  if (handleResult != kZipOk) {
    return SetLastZipResult(handleResult);
  }
  // The state is freed before the handle. The pointer is dangling afterwards, which is why
  // ZipExtractor clears its copy.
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

uint32_t ZipExtractor::ExtractEntryInBackground(int index, std::string_view target,
                                                BackgroundEntryWriter& writer) {
  return support::ExtractEntryInBackground(handle_, index, target, writer);
}

uint32_t ZipExtractor::CloseArchive() {
  // With no archive open, the null handle makes this kZipBadArgument. handle_ is cleared in either
  // case.
  const uint32_t result = support::CloseArchive(handle_);
  handle_ = nullptr;
  return result;
}

}  // namespace support
