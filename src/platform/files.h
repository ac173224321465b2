#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "platform/file_time.h"

// Files and folders with the semantics of the Windows kernel calls the program was designed
// around. Every function takes paths in the system code page (see paths.h), reports failure by
// its result and leaves the Windows error number in GetLastError().
namespace platform {

inline constexpr uint32_t kAttributeReadOnly = 0x1;
inline constexpr uint32_t kAttributeHidden = 0x2;
inline constexpr uint32_t kAttributeSystem = 0x4;
inline constexpr uint32_t kAttributeDirectory = 0x10;
inline constexpr uint32_t kAttributeArchive = 0x20;
inline constexpr uint32_t kAttributeNormal = 0x80;
inline constexpr uint32_t kInvalidAttributes = 0xFFFFFFFF;

bool PathExists(std::string_view path);
bool IsFolder(std::string_view path);

// kInvalidAttributes when the path does not exist; kAttributeNormal for a file with none of the
// other attributes.
uint32_t GetAttributes(std::string_view path);
// Read-only maps to the write permission bits; the other bits are accepted and not kept. As on
// Windows, read-only does not protect a folder's content, so a folder keeps its permissions.
bool SetAttributes(std::string_view path, uint32_t attributes);

// Deletes a file (not a folder); a read-only file is refused with access denied.
bool RemoveFile(std::string_view path);
// Renames a file or folder; fails with kErrorAlreadyExists when the target exists. A file may
// move to another volume (by copy and delete), a folder may not (kErrorNotSameDevice).
bool MovePath(std::string_view from, std::string_view to);
// Renames a file over an existing one in a single step (MoveFileEx with replace-existing on
// one volume), so that readers see the old or the new file and never a torn one.
bool ReplacePath(std::string_view from, std::string_view to);
// Copies a file's bytes, attributes and last-write time; with failIfExists, an existing target
// fails with kErrorFileExists. A read-only target or a folder is refused with access denied,
// the source itself with kErrorSharingViolation.
bool CopyFileTo(std::string_view from, std::string_view to, bool failIfExists);

// Creates one folder; kErrorAlreadyExists when it exists, kErrorPathNotFound when the parent
// is missing.
bool CreateFolder(std::string_view path);
// Creates a folder and every missing parent; true when the folder exists afterwards.
bool CreateFolderTree(std::string_view path);
// Removes an empty folder.
bool RemoveFolder(std::string_view path);
// Deletes a file, or a folder with everything in it, read-only entries included.
bool DeleteTree(std::string_view path);

// -1 when the path is missing or not a file.
int64_t GetFileSize(std::string_view path);

bool GetLastWriteTime(std::string_view path, FileTime& out);
bool SetLastWriteTime(std::string_view path, FileTime time);
// Sets whichever of the three times is given (a null pointer or a zero time leaves that time
// as it is); the creation time is kept where the file system has one and silently dropped
// otherwise.
bool SetFileTimes(std::string_view path, const FileTime* creation, const FileTime* access,
                  const FileTime* lastWrite);

std::string GetCurrentFolder();
bool SetCurrentFolder(std::string_view path);

// Opens a file as fopen does ("rb", "wb", "ab", "r+b", ...), on the resolved path.
struct FileCloser {
  void operator()(std::FILE* file) const;
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;
FileHandle OpenFile(std::string_view path, const char* mode);

// One entry of a folder search.
struct FoundEntry {
  std::string name;  // the name alone, in the system code page
  uint32_t attributes = 0;
  int64_t size = 0;
  FileTime lastWriteTime = 0;
};

// Find-first/find-next over a folder. The pattern is a folder followed by a name pattern with
// "*" and "?" ("C:\\x\\*.*"); "*.*" matches every name, as it does on Windows. The entries "."
// and ".." are reported first, as Windows reports them on a folder that is not a drive root.
class FolderSearch {
 public:
  FolderSearch();
  ~FolderSearch();
  FolderSearch(const FolderSearch&) = delete;
  FolderSearch& operator=(const FolderSearch&) = delete;

  // False with kErrorFileNotFound when nothing matches, kErrorPathNotFound when the folder
  // is missing.
  bool First(std::string_view pattern, FoundEntry& entry);
  // False with kErrorNoMoreFiles at the end.
  bool Next(FoundEntry& entry);
  void Close();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Copies a file's bytes and permission bits (the run bit among them) to a new file; an existing
// target fails with kErrorFileExists.
bool CopyFileKeepingPermissions(std::string_view from, std::string_view to);

// Lets the file be run as a program (where the system asks for that at all): a program that was
// downloaded and verified is started like one that was installed.
bool MarkRunnable(std::string_view path);

// Whether another program holds the file so that it cannot be replaced in place: on Windows a
// file opened without sharing, here the image of a running program.
bool IsFileInUse(std::string_view path);

}  // namespace platform
