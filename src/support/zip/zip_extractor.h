#pragma once

#include <cstdint>
#include <string_view>

#include "support/zip/archive_entry.h"
#include "support/zip/zip_result.h"

// Reading zip archives (single disk, stored or deflated entries, optionally preceded by a
// self-extracting stub) and writing their entries to files. Every operation returns a code of
// zip_result.h and also records it as the last result.
namespace support {

struct ArchiveState;
class BackgroundEntryWriter;

inline constexpr uint32_t kArchiveHandleKind = 1;

// An open archive. Only handles of kind kArchiveHandleKind are accepted.
struct ArchiveHandle {
  uint32_t kind = kArchiveHandleKind;
  ArchiveState* state = nullptr;
};

// Opens the archive file at path; null on failure (see GetLastZipResult). The current folder at
// this moment becomes the root below which ExtractEntry creates missing folders.
ArchiveHandle* OpenArchive(std::string_view path);

// Describes entry index. Index -1 instead sets out.index to the number of entries and zeroes
// everything else. The last entry asked for is cached.
uint32_t GetEntry(ArchiveHandle* handle, int index, ArchiveEntry& out);

// Writes entry index to the file target, with the entry's times and attributes. A directory
// entry creates its folders below the root instead. A corrupt deflate stream or a CRC mismatch
// does not fail: the file then holds what could be produced.
uint32_t ExtractEntry(ArchiveHandle* handle, int index, std::string_view target);

// As ExtractEntry, but the file work goes to writer, which does it in order on its own thread
// and reports the entry's result there. kZipOk when the entry was handed over; another code
// when it could not be (nothing was handed over then, and writer reports nothing).
uint32_t ExtractEntryInBackground(ArchiveHandle* handle, int index, std::string_view target,
                                  BackgroundEntryWriter& writer);
// Closes the archive and frees the handle.
uint32_t CloseArchive(ArchiveHandle* handle);

// One archive open at a time, closed at the latest when the object goes.
class ZipExtractor {
 public:
  ZipExtractor() = default;
  ~ZipExtractor();
  ZipExtractor(const ZipExtractor&) = delete;
  ZipExtractor& operator=(const ZipExtractor&) = delete;

  // kZipAlreadyOpen while an archive is open.
  uint32_t OpenArchive(std::string_view path);
  uint32_t GetEntry(int index, ArchiveEntry& out);
  uint32_t ExtractEntry(int index, std::string_view target);
  uint32_t ExtractEntryInBackground(int index, std::string_view target,
                                    BackgroundEntryWriter& writer);
  // kZipBadArgument when no archive is open.
  uint32_t CloseArchive();

 private:
  ArchiveHandle* handle_ = nullptr;
};

}  // namespace support
