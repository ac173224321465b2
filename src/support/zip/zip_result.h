#pragma once

#include <cstdint>

// Result codes of the archive operations (0 is success) and the process-wide last result.
namespace support {

inline constexpr uint32_t kZipOk = 0;
// The archive could not be opened, or an output file could not be created.
inline constexpr uint32_t kZipNoFile = 0x200;
// Writing an output file failed, or the entry's data could not be read.
inline constexpr uint32_t kZipWriteFailed = 0x400;
// The entry's local header disagrees with the central directory.
inline constexpr uint32_t kZipHeaderMismatch = 0x700;
// The entry's local extra field could not be read.
inline constexpr uint32_t kZipExtraUnreadable = 0x800;
// No handle, or an entry index out of range.
inline constexpr uint32_t kZipBadArgument = 0x10000;
// The handle is not an archive handle.
inline constexpr uint32_t kZipNotArchiveHandle = 0x80000;
// The archive is already open.
inline constexpr uint32_t kZipAlreadyOpen = 0x1000000;
// Not a valid archive: end record inconsistent or a directory record with a wrong signature.
inline constexpr uint32_t kZipNotArchive = 0x99;
// A read error while opening the archive, or no end record where one must be.
inline constexpr uint32_t kZipOpenReadError = 0xFF;

// The code of the last archive operation of any thread.
uint32_t GetLastZipResult();
// Records the code as the last result and hands it back.
uint32_t SetLastZipResult(uint32_t result);

}  // namespace support
