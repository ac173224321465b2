/*
 * Makes file data and folder name changes durable on Windows with FlushFileBuffers. It uses the
 * system handle behind a C stream or opens the folder itself, and records each failure under the
 * system's own error number.
 */
#include <io.h>
#include <windows.h>

#include "platform/durable_files.h"
#include "platform/errors.h"

#include <string>

namespace platform {

bool FlushFileToDisk(std::FILE* file) {
  // A null stream or a failed fflush is reported as an invalid handle, not as the system's last
  // error.
  if (file == nullptr || std::fflush(file) != 0) {
    SetLastError(kErrorInvalidHandle);
    return false;
  }
  // The handle belongs to the stream's descriptor, so it is not closed here.
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  if (handle == INVALID_HANDLE_VALUE || FlushFileBuffers(handle) == 0) {
    SetLastError(static_cast<uint32_t>(::GetLastError()));
    return false;
  }
  return true;
}

// A folder opened for writing takes FlushFileBuffers, which makes its name changes lasting.
bool FlushFolderToDisk(std::string_view folder) {
  const HANDLE handle = CreateFileA(std::string(folder).c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    SetLastError(static_cast<uint32_t>(::GetLastError()));
    return false;
  }
  const bool flushed = FlushFileBuffers(handle) != 0;
  if (!flushed) {
    SetLastError(static_cast<uint32_t>(::GetLastError()));
  }
  // Closed whatever the flush gave, after the error code has already been taken.
  CloseHandle(handle);
  return flushed;
}

}  // namespace platform
