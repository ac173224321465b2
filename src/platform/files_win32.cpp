/*
 * Wraps the Win32 ANSI file calls for the platform layer. It covers attributes, deleting, moving
 * and copying, making folder trees and deleting them whole, sizes and write times, the current
 * folder, stdio opening, folder searches and an in-use check. Each public call ends through
 * Succeed or Fail, so the program's error slot holds either success or the system error of the
 * call that failed. FolderSearch keeps its find handle in State, which closes it on Close, on a
 * new First, or when the search is destroyed.
 */
#include <windows.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "platform/code_page.h"
#include "platform/errors.h"
#include "platform/files.h"

// The kernel's own file calls in their ANSI form, so paths are system code page texts exactly as
// the program keeps them; every failure leaves the system's error number.
namespace platform {
namespace {

// Must run straight after the failing system call, because any later system call can overwrite the
// error number it copies.
bool Fail() {
  SetLastError(static_cast<uint32_t>(::GetLastError()));
  return false;
}

bool Succeed() {
  SetLastError(kErrorSuccess);
  return true;
}

std::string Text(std::string_view path) { return std::string(path); }

// FILETIME splits one 64-bit count into two halves, so the high half is shifted up 32. For
// example, high 1 and low 5 give 0x100000005.
FileTime FromFiletime(const FILETIME& time) {
  return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

FILETIME ToFiletime(FileTime time) {
  FILETIME result{};
  result.dwLowDateTime = static_cast<DWORD>(time & 0xFFFFFFFFULL);
  result.dwHighDateTime = static_cast<DWORD>(time >> 32);
  return result;
}

bool ReadFileData(std::string_view path, WIN32_FILE_ATTRIBUTE_DATA& data) {
  return GetFileAttributesExA(Text(path).c_str(), GetFileExInfoStandard, &data) != 0;
}

// The path with its last separator dropped, for a folder named with a trailing one.
std::string WithoutTrailingSeparator(std::string_view path) {
  std::string text(path);
  // Drops every trailing separator but never the last character, so "a\\b\\\\" becomes "a\\b",
  // "C:\\" becomes "C:", and "\\" stays as it is.
  while (text.size() > 1 && (FindLastChar(text, '\\') == text.size() - 1 ||
                             FindLastChar(text, '/') == text.size() - 1)) {
    text.pop_back();
  }
  return text;
}

// Cuts at whichever of the last '\\' or '/' comes later, so "a/b\\c" gives "a/b". A path with no
// separator gives an empty parent.
std::string ParentOf(const std::string& path) {
  const std::size_t back = FindLastChar(path, '\\');
  const std::size_t forward = FindLastChar(path, '/');
  std::size_t cut = std::string::npos;
  if (back != std::string::npos) cut = back;
  if (forward != std::string::npos && (cut == std::string::npos || forward > cut)) cut = forward;
  return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

// Returns false if any entry could not be removed, but it still tries every other entry rather
// than stopping at the first failure.
bool DeleteTreeEntries(const std::string& folder) {
  WIN32_FIND_DATAA found{};
  HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    return Fail();
  }
  bool deleted = true;
  do {
    const std::string name = found.cFileName;
    if (name == "." || name == "..") {
      continue;
    }
    const std::string child = folder + "\\" + name;
    // Clears attributes such as read-only, which would otherwise make the delete below fail; the
    // result is not checked.
    SetFileAttributesA(child.c_str(), FILE_ATTRIBUTE_NORMAL);
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      // A subfolder is removed only after its own entries are all gone. Keeping deleted last in
      // the chain means an earlier failure never skips this child.
      deleted = DeleteTreeEntries(child) && RemoveDirectoryA(child.c_str()) != 0 && deleted;
    } else {
      deleted = DeleteFileA(child.c_str()) != 0 && deleted;
    }
  } while (FindNextFileA(search, &found) != 0);
  FindClose(search);
  return deleted;
}

}  // namespace

bool PathExists(std::string_view path) { return GetAttributes(path) != kInvalidAttributes; }

bool IsFolder(std::string_view path) {
  const uint32_t attributes = GetAttributes(path);
  return attributes != kInvalidAttributes && (attributes & kAttributeDirectory) != 0;
}

uint32_t GetAttributes(std::string_view path) {
  const DWORD attributes = GetFileAttributesA(Text(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    Fail();
    return kInvalidAttributes;
  }
  // A successful read still resets the error, so callers never see a stale failure.
  SetLastError(kErrorSuccess);
  return attributes;
}

bool SetAttributes(std::string_view path, uint32_t attributes) {
  return SetFileAttributesA(Text(path).c_str(), attributes) != 0 ? Succeed() : Fail();
}

bool RemoveFile(std::string_view path) {
  return DeleteFileA(Text(path).c_str()) != 0 ? Succeed() : Fail();
}

// Without MOVEFILE_REPLACE_EXISTING this fails if the target exists. MOVEFILE_COPY_ALLOWED lets
// the move cross volumes by copying and then deleting the source.
bool MovePath(std::string_view from, std::string_view to) {
  return MoveFileExA(Text(from).c_str(), Text(to).c_str(), MOVEFILE_COPY_ALLOWED) != 0 ? Succeed()
                                                                                       : Fail();
}

// Replaces an existing target, but without the copy flag it cannot move across volumes.
bool ReplacePath(std::string_view from, std::string_view to) {
  return MoveFileExA(Text(from).c_str(), Text(to).c_str(), MOVEFILE_REPLACE_EXISTING) != 0
             ? Succeed()
             : Fail();
}

bool CopyFileTo(std::string_view from, std::string_view to, bool failIfExists) {
  return CopyFileA(Text(from).c_str(), Text(to).c_str(), failIfExists ? TRUE : FALSE) != 0
             ? Succeed()
             : Fail();
}

bool CreateFolder(std::string_view path) {
  return CreateDirectoryA(Text(path).c_str(), nullptr) != 0 ? Succeed() : Fail();
}

// Climbs the path first and makes folders on the way back down. For "C:\\a\\b" with neither folder
// present, it recurses on "C:\\a", whose parent "C:" is skipped as a drive, then creates "C:\\a"
// and finally "C:\\a\\b".
bool CreateFolderTree(std::string_view path) {
  const std::string folder = WithoutTrailingSeparator(path);
  if (folder.empty()) {
    SetLastError(kErrorPathNotFound);
    return false;
  }
  if (IsFolder(folder)) {
    return Succeed();
  }
  const std::string parent = ParentOf(folder);
  if (!parent.empty() && !(parent.size() == 2 && parent[1] == ':') && !IsFolder(parent)) {
    // A file in the way is no missing folder: nothing can be made below it.
    if (GetFileAttributesA(parent.c_str()) != INVALID_FILE_ATTRIBUTES) {
      SetLastError(kErrorPathNotFound);
      return false;
    }
    if (!CreateFolderTree(parent)) {
      return false;
    }
  }
  // Counts as success if the folder exists after a failed create, as happens when someone else
  // made it in the meantime.
  if (CreateDirectoryA(folder.c_str(), nullptr) != 0 || IsFolder(folder)) {
    return Succeed();
  }
  return Fail();
}

bool RemoveFolder(std::string_view path) {
  return RemoveDirectoryA(Text(path).c_str()) != 0 ? Succeed() : Fail();
}

// Reads the attributes before clearing them, because those attributes decide between deleting a
// file and emptying a folder first.
bool DeleteTree(std::string_view path) {
  const std::string target = WithoutTrailingSeparator(path);
  const DWORD attributes = GetFileAttributesA(target.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    return Fail();
  }
  SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return RemoveFile(target);
  }
  if (!DeleteTreeEntries(target)) {
    return false;
  }
  return RemoveFolder(target);
}

// Returns -1 for any failure. For a folder it sets access denied, because a folder has no file
// size.
int64_t GetFileSize(std::string_view path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!ReadFileData(path, data)) {
    Fail();
    return -1;
  }
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    SetLastError(kErrorAccessDenied);
    return -1;
  }
  SetLastError(kErrorSuccess);
  return static_cast<int64_t>((static_cast<uint64_t>(data.nFileSizeHigh) << 32) |
                              data.nFileSizeLow);
}

bool GetLastWriteTime(std::string_view path, FileTime& out) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!ReadFileData(path, data)) {
    return Fail();
  }
  out = FromFiletime(data.ftLastWriteTime);
  return Succeed();
}

bool SetLastWriteTime(std::string_view path, FileTime time) {
  return SetFileTimes(path, nullptr, nullptr, &time);
}

// A null or zero time leaves that time unchanged by passing null to SetFileTime.
// FILE_FLAG_BACKUP_SEMANTICS lets a folder be opened as well as a file.
bool SetFileTimes(std::string_view path, const FileTime* creation, const FileTime* access,
                  const FileTime* lastWrite) {
  HANDLE file = CreateFileA(Text(path).c_str(), FILE_WRITE_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return Fail();
  }
  FILETIME times[3];
  const FileTime* given[3] = {creation, access, lastWrite};
  FILETIME* chosen[3] = {};
  for (int i = 0; i < 3; ++i) {
    if (given[i] != nullptr && *given[i] != 0) {
      times[i] = ToFiletime(*given[i]);
      chosen[i] = &times[i];
    }
  }
  const bool set = SetFileTime(file, chosen[0], chosen[1], chosen[2]) != 0;
  // Saved before CloseHandle, which may overwrite the error.
  const DWORD error = ::GetLastError();
  CloseHandle(file);
  if (!set) {
    SetLastError(error);
    return false;
  }
  return Succeed();
}

std::string GetCurrentFolder() {
  // The first call returns the size needed including the terminator, and the second returns the
  // length written without it. If the folder grew between the two calls, written is not less than
  // length and the result is empty.
  const DWORD length = GetCurrentDirectoryA(0, nullptr);
  std::string folder(length, '\0');
  const DWORD written = GetCurrentDirectoryA(length, folder.data());
  folder.resize(written < length ? written : 0);
  return folder;
}

bool SetCurrentFolder(std::string_view path) {
  return SetCurrentDirectoryA(Text(path).c_str()) != 0 ? Succeed() : Fail();
}

void FileCloser::operator()(std::FILE* file) const {
  if (file != nullptr) {
    std::fclose(file);
  }
}

FileHandle OpenFile(std::string_view path, const char* mode) {
  // A failed open reports its cause through errno, not through the system error number, so it is
  // converted below.
  std::FILE* file = std::fopen(Text(path).c_str(), mode);
  if (file == nullptr) {
    SetLastError(ErrorFromErrno(errno));
  }
  return FileHandle(file);
}

// Owns the find handle alone, so it is closed exactly once, whenever the State goes away.
struct FolderSearch::State {
  HANDLE search = INVALID_HANDLE_VALUE;
  ~State() {
    if (search != INVALID_HANDLE_VALUE) {
      FindClose(search);
    }
  }
};

namespace {

void Fill(const WIN32_FIND_DATAA& found, FoundEntry& entry) {
  entry.name = found.cFileName;
  entry.attributes = found.dwFileAttributes;
  entry.size =
      static_cast<int64_t>((static_cast<uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow);
  entry.lastWriteTime = FromFiletime(found.ftLastWriteTime);
}

}  // namespace

FolderSearch::FolderSearch() = default;

FolderSearch::~FolderSearch() = default;

bool FolderSearch::First(std::string_view pattern, FoundEntry& entry) {
  // Ends any earlier search first, so it is closed even when this new search fails to start.
  Close();
  WIN32_FIND_DATAA found{};
  HANDLE search = FindFirstFileA(Text(pattern).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    return Fail();
  }
  state_ = std::make_unique<State>();
  state_->search = search;
  Fill(found, entry);
  return Succeed();
}

bool FolderSearch::Next(FoundEntry& entry) {
  if (!state_) {
    // Like FindNextFile on a closed or never opened handle.
    SetLastError(kErrorInvalidHandle);
    return false;
  }
  WIN32_FIND_DATAA found{};
  if (FindNextFileA(state_->search, &found) == 0) {
    return Fail();
  }
  Fill(found, entry);
  return Succeed();
}

void FolderSearch::Close() { state_.reset(); }

// Windows keeps no permission bits beyond the attributes, which the copy carries.
bool CopyFileKeepingPermissions(std::string_view from, std::string_view to) {
  // Passes true, so an existing target is never overwritten.
  return CopyFileTo(from, to, true);
}

bool IsFileInUse(std::string_view path) {
  // A share mode of 0 asks for exclusive access. Only a sharing violation counts as in use; a
  // missing file or any other error gives false.
  const HANDLE file = CreateFileA(Text(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    CloseHandle(file);
    return false;
  }
  return ::GetLastError() == ERROR_SHARING_VIOLATION;
}

}  // namespace platform
