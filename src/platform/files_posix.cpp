/*
 * Implements the Windows-style file calls on POSIX: each public function converts its path with
 * ToNativePath or the posix:: byte helpers, makes the system calls and turns errno into the
 * Windows numbers the header promises. Windows rules that POSIX lacks are checked first: read-only
 * files refuse deletion and writing, folders cannot be opened as files, and a copy never
 * overwrites its source. Shared helpers map attributes, write whole buffers, copy with cleanup on
 * failure, delete recursively and match wildcards for FolderSearch, which snapshots a folder's
 * matching entries in First and hands them out in Next.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/native_path_posix.h"
#include "platform/paths.h"

namespace platform {
namespace {

constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;

// Read-only in the Windows sense means no write bit for anyone: 0444 is read-only, 0644 is not.
bool IsReadOnlyMode(mode_t mode) { return (mode & kWriteBits) == 0; }

uint32_t AttributesFromStat(const struct stat& info) {
  uint32_t attributes = 0;
  if (S_ISDIR(info.st_mode)) {
    attributes |= kAttributeDirectory;
  }
  if (IsReadOnlyMode(info.st_mode)) {
    attributes |= kAttributeReadOnly;
  }
  // A folder gets only the directory bit unless it also lacks write bits. A writable 0644 file has
  // no attribute at all and so reports kAttributeNormal.
  return attributes == 0 ? kAttributeNormal : attributes;
}

// Trailing slashes are dropped before the search, so "/a/b/" gives "/a", "/x" gives "/", a bare
// name gives "." and "/" stays "/".
std::string ParentFolder(const std::string& path) {
  std::size_t end = path.size();
  while (end > 1 && path[end - 1] == '/') {
    --end;
  }
  const std::size_t slash = path.rfind('/', end - 1);
  if (slash == std::string::npos) {
    return ".";
  }
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool IsExistingFolder(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Windows tells a missing entry (file not found) from a missing folder on the way there (path
// not found); POSIX reports both as ENOENT.
void SetErrorForPath(const std::string& path, int errnoValue) {
  if (errnoValue == ENOENT) {
    // The parent is checked only for ENOENT: "/tmp/none" with /tmp present gives file-not-found,
    // while "/none/x" gives path-not-found. An empty path reports path-not-found.
    const bool parentExists = !path.empty() && IsExistingFolder(ParentFolder(path));
    SetLastError(parentExists ? kErrorFileNotFound : kErrorPathNotFound);
  } else {
    SetLastError(ErrorFromErrno(errnoValue));
  }
}

// For calls that want a folder: a file in its place is "the directory name is invalid".
void SetErrorForFolderPath(const std::string& path, int errnoValue) {
  struct stat info {};
  // lstat is used, so a link named as the folder counts as a non-folder. When ENOTDIR comes from a
  // file further up the path, lstat fails and the general mapping is used.
  if (errnoValue == ENOTDIR && lstat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) {
    SetLastError(kErrorDirectory);
  } else {
    SetErrorForPath(path, errnoValue);
  }
}

bool StatNative(const std::string& native, struct stat& info) {
  if (stat(native.c_str(), &info) != 0) {
    SetErrorForPath(native, errno);
    return false;
  }
  return true;
}

timespec ToTimespec(FileTime time) {
  timespec result{};
  result.tv_sec = static_cast<time_t>(UnixTimeFromFileTime(time));
  // The units below a second, times 100, give nanoseconds: a time one unit past the epoch becomes
  // 0 seconds and 100 nanoseconds.
  result.tv_nsec = static_cast<long>(time % kFileTimeUnitsPerSecond * 100U);
  return result;
}

FileTime LastWriteTimeOf(const struct stat& info) {
  return FileTimeFromUnixTime(info.st_mtim.tv_sec, static_cast<uint32_t>(info.st_mtim.tv_nsec));
}

// Owns one descriptor and closes it when destroyed, unless Close already did; a negative value
// means none.
class FileDescriptor {
 public:
  explicit FileDescriptor(int descriptor) : descriptor_(descriptor) {}
  ~FileDescriptor() {
    if (descriptor_ >= 0) {
      close(descriptor_);
    }
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int get() const { return descriptor_; }
  bool valid() const { return descriptor_ >= 0; }
  // Closes now, so that a late write error (NFS, quota) is not lost; false on such an error.
  bool Close() {
    const int descriptor = descriptor_;
    // The object is marked empty before closing, so the destructor never closes the number a
    // second time, even after a failed close.
    descriptor_ = -1;
    return close(descriptor) == 0;
  }

 private:
  int descriptor_;
};

// Advances past short writes until all size bytes are out. EINTR retries; any other error returns
// false with errno as write left it.
bool WriteAll(int descriptor, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = write(descriptor, data, size);
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

bool CopyContent(int from, int to) {
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const ssize_t count = read(from, buffer.data(), buffer.size());
    if (count < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    if (count == 0) {
      return true;
    }
    if (!WriteAll(to, buffer.data(), static_cast<std::size_t>(count))) {
      return false;
    }
  }
}

// Copies an opened source to target (system bytes), with its read-only state and its times.
// A partly written target is removed so that a failed copy leaves no truncated file behind.
bool CopyOpenFile(int source, const struct stat& sourceInfo, const std::string& target,
                  bool failIfExists) {
  // Without failIfExists, an existing target is truncated and reused; with it, O_EXCL makes the
  // open itself refuse one, even one created after the caller checked. The 0666 mode is narrowed
  // by the process umask.
  const int flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | (failIfExists ? O_EXCL : 0);
  FileDescriptor out(open(target.c_str(), flags, 0666));
  if (!out.valid()) {
    if (errno == EEXIST) {
      SetLastError(kErrorFileExists);
    } else {
      SetErrorForPath(target, errno);
    }
    return false;
  }
  const timespec times[2] = {sourceInfo.st_atim, sourceInfo.st_mtim};
  // Times are applied after the last write, which would otherwise move the modification time
  // again.
  bool copied = CopyContent(source, out.get()) && futimens(out.get(), times) == 0;
  // Only the write bits are cleared, from the target's own mode, so a read-only source gives a
  // read-only copy while the other bits stay as the target got them.
  if (copied && IsReadOnlyMode(sourceInfo.st_mode)) {
    struct stat targetInfo {};
    copied = fstat(out.get(), &targetInfo) == 0 &&
             fchmod(out.get(), targetInfo.st_mode & 07777 & ~kWriteBits) == 0;
  }
  copied = out.Close() && copied;
  if (!copied) {
    const int failure = errno;
    // Any failure after the open removes the target, including an existing one that was truncated.
    unlink(target.c_str());
    SetLastError(ErrorFromErrno(failure));
  }
  return copied;
}

std::string LastComponent(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string JoinPath(const std::string& folder, std::string_view name) {
  std::string joined = folder;
  // Adds a slash only when the folder lacks one: "/" and "x" give "/x", and "a" and "x" give
  // "a/x".
  if (joined.empty() || joined.back() != '/') {
    joined += '/';
  }
  joined += name;
  return joined;
}

// Deletes an entry and, for a folder, everything below it, going on past failures so that as
// much as possible goes; the first failure is the one reported.
bool DeleteEntry(const std::string& path, const struct stat& info, bool& errorSet) {
  // Records errno only at the first failure, so later failures in the walk cannot overwrite what
  // the caller sees.
  auto fail = [&errorSet]() {
    if (!errorSet) {
      SetLastErrorFromErrno();
      errorSet = true;
    }
    return false;
  };
  if (!S_ISDIR(info.st_mode)) {
    // A link is unlinked rather than followed, because every entry reaching here was described by
    // lstat.
    return unlink(path.c_str()) == 0 || fail();
  }
  // A folder without write or search permission would keep its entries.
  if ((info.st_mode & S_IRWXU) != S_IRWXU) {
    // Owner read, write and search are added so the entries can be listed and removed; any failure
    // here is left to show up in the calls that follow.
    chmod(path.c_str(), (info.st_mode & 07777) | S_IRWXU);
  }
  bool deleted = true;
  DIR* dir = opendir(path.c_str());
  if (dir == nullptr) {
    return fail();
  }
  std::vector<std::string> names;
  while (const dirent* entry = readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
      names.emplace_back(entry->d_name);
    }
  }
  // The names are collected first and the folder closed before recursion, so no directory stream
  // stays open for each level of depth.
  closedir(dir);
  for (const std::string& name : names) {
    const std::string child = JoinPath(path, name);
    struct stat childInfo {};
    if (lstat(child.c_str(), &childInfo) != 0) {
      deleted = fail();
      continue;
    }
    // A failed child makes the result false but does not stop its siblings. rmdir is still tried,
    // and it fails if anything stayed behind.
    deleted = DeleteEntry(child, childInfo, errorSet) && deleted;
  }
  if (rmdir(path.c_str()) != 0) {
    deleted = fail();
  }
  return deleted;
}

char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::size_t NextCodePoint(std::string_view text, std::size_t offset) {
  ++offset;
  // Skips UTF-8 continuation bytes (10xxxxxx), so the offset lands on the next code point's first
  // byte or at the end.
  while (offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80) {
    ++offset;
  }
  return offset;
}

// "*" matches any run of characters and "?" exactly one, letters compared without regard to
// ASCII case, as Windows matches names.
bool MatchesWildcard(std::string_view pattern, std::string_view name) {
  std::size_t p = 0;
  std::size_t n = 0;
  std::size_t starPattern = std::string_view::npos;
  std::size_t starName = 0;
  // Matches byte by byte with one backtrack point: on a mismatch after a "*", the star takes one
  // more code point of the name and matching resumes there. Tracing "a*c" on "abxc": the star
  // takes nothing, then "b", then "bx", and "c" matches last.
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starPattern = p++;
      starName = n;
    } else if (p < pattern.size() && pattern[p] == '?') {
      ++p;
      n = NextCodePoint(name, n);
    } else if (p < pattern.size() && FoldAscii(pattern[p]) == FoldAscii(name[n])) {
      ++p;
      ++n;
    } else if (starPattern != std::string_view::npos) {
      p = starPattern + 1;
      starName = NextCodePoint(name, starName);
      n = starName;
    } else {
      return false;
    }
  }
  // Leftover pattern may only be stars, so "" matches "*" but not "?".
  while (p < pattern.size() && pattern[p] == '*') {
    ++p;
  }
  return p == pattern.size();
}

// Windows' own reading of patterns: "name.*" also finds "name", which makes "*.*" every name.
bool MatchesNamePattern(std::string_view pattern, std::string_view name) {
  if (MatchesWildcard(pattern, name)) {
    return true;
  }
  // Tried only after the plain match fails: "readme.*" finds "readme" through the pattern
  // "readme", and "*.*" reduces to "*".
  return pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
         MatchesWildcard(pattern.substr(0, pattern.size() - 2), name);
}

}  // namespace

bool PathExists(std::string_view path) {
  struct stat info {};
  // Follows links, so a dangling link counts as missing; on false the last error is set, as in the
  // other queries.
  return StatNative(ToNativePath(path), info);
}

bool IsFolder(std::string_view path) {
  struct stat info {};
  return StatNative(ToNativePath(path), info) && S_ISDIR(info.st_mode);
}

uint32_t GetAttributes(std::string_view path) {
  struct stat info {};
  if (!StatNative(ToNativePath(path), info)) {
    return kInvalidAttributes;
  }
  return AttributesFromStat(info);
}

bool SetAttributes(std::string_view path, uint32_t attributes) {
  const std::string native = ToNativePath(path);
  struct stat info {};
  if (!StatNative(native, info)) {
    return false;
  }
  // Read-only means nothing for a Windows folder (it never stops changes inside it), so a folder
  // keeps its permissions, as under Wine.
  if (S_ISDIR(info.st_mode)) {
    return true;
  }
  // Clearing read-only restores only the owner write bit, so 0444 becomes 0644. Setting read-only
  // on 0664 gives 0444. chmod is skipped when nothing changes.
  const mode_t mode = info.st_mode & 07777;
  mode_t wanted = mode;
  if ((attributes & kAttributeReadOnly) != 0) {
    wanted = mode & ~kWriteBits;
  } else if (IsReadOnlyMode(mode)) {
    wanted = mode | S_IWUSR;
  }
  if (wanted != mode && chmod(native.c_str(), wanted) != 0) {
    SetErrorForPath(native, errno);
    return false;
  }
  return true;
}

bool RemoveFile(std::string_view path) {
  const std::string native = ToNativePath(path);
  struct stat info {};
  // lstat describes a link itself, so only a regular file is checked for read-only; a link is
  // unlinked whatever its target's mode.
  if (lstat(native.c_str(), &info) != 0) {
    SetErrorForPath(native, errno);
    return false;
  }
  // POSIX would unlink a read-only file; Windows refuses it, and so do we.
  if (S_ISDIR(info.st_mode) || (S_ISREG(info.st_mode) && IsReadOnlyMode(info.st_mode))) {
    SetLastError(kErrorAccessDenied);
    return false;
  }
  if (unlink(native.c_str()) != 0) {
    SetErrorForPath(native, errno);
    return false;
  }
  return true;
}

bool ReplacePath(std::string_view from, std::string_view to) {
  const std::string source = ToNativePath(from);
  const std::string target = ToNativePath(to);
  if (rename(source.c_str(), target.c_str()) != 0) {
    const int error = errno;
    struct stat sourceInfo {};
    // When the source is gone, the error is named against it; otherwise the target's path decides
    // between file-not-found and path-not-found.
    SetErrorForPath(lstat(source.c_str(), &sourceInfo) != 0 ? source : target, error);
    return false;
  }
  return true;
}

bool MovePath(std::string_view from, std::string_view to) {
  const std::string source = ToNativePath(from);
  struct stat sourceInfo {};
  if (lstat(source.c_str(), &sourceInfo) != 0) {
    SetErrorForPath(source, errno);
    return false;
  }
  const std::string requested = posix::ToSystemBytes(to);
  std::string target = posix::ResolveSystemPath(requested);
  if (target == source) {
    // The names differ in case only: the entry takes the name as the caller wrote it.
    target = JoinPath(ParentFolder(source), LastComponent(requested));
    if (rename(source.c_str(), target.c_str()) != 0) {
      SetErrorForPath(target, errno);
      return false;
    }
    return true;
  }
  // RENAME_NOREPLACE makes the rename itself fail with EEXIST when the target exists.
  int result = renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
  if (result != 0 && errno == EINVAL) {
    // The file system cannot refuse replacement by itself.
    struct stat targetInfo {};
    // Without that flag, the code looks for the target and renames only when lstat finds nothing.
    // An existing target becomes EEXIST for the mapping below.
    if (lstat(target.c_str(), &targetInfo) == 0) {
      errno = EEXIST;
    } else {
      result = rename(source.c_str(), target.c_str());
    }
  }
  if (result == 0) {
    return true;
  }
  // Only a regular file crosses file systems. EXDEV for a folder, or any other error, is mapped
  // against the target.
  if (errno == EXDEV && S_ISREG(sourceInfo.st_mode)) {
    // Like MoveFile, a file may change volume by copy and delete; a folder may not.
    FileDescriptor in(open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in.valid()) {
      SetErrorForPath(source, errno);
      return false;
    }
    // failIfExists is true here, so the target must still not exist, and a failed copy leaves
    // none.
    if (!CopyOpenFile(in.get(), sourceInfo, target, true)) {
      return false;
    }
    if (unlink(source.c_str()) != 0) {
      SetLastErrorFromErrno();
      // The copy is removed when the source cannot be, so the file does not end up in two places.
      unlink(target.c_str());
      return false;
    }
    return true;
  }
  SetErrorForPath(target, errno);
  return false;
}

bool CopyFileTo(std::string_view from, std::string_view to, bool failIfExists) {
  const std::string source = ToNativePath(from);
  // The source is opened before the target is looked at, so a missing source is reported first.
  FileDescriptor in(open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in.valid()) {
    SetErrorForPath(source, errno);
    return false;
  }
  struct stat sourceInfo {};
  if (fstat(in.get(), &sourceInfo) != 0) {
    SetLastErrorFromErrno();
    return false;
  }
  if (S_ISDIR(sourceInfo.st_mode)) {
    SetLastError(kErrorAccessDenied);
    return false;
  }
  const std::string target = ToNativePath(to);
  struct stat targetInfo {};
  // stat follows links, so a link to the source counts as the source in the identity check below.
  if (stat(target.c_str(), &targetInfo) == 0) {
    if (failIfExists) {
      SetLastError(kErrorFileExists);
      return false;
    }
    // Copying a file onto itself would truncate the only copy of its bytes.
    if (targetInfo.st_dev == sourceInfo.st_dev && targetInfo.st_ino == sourceInfo.st_ino) {
      SetLastError(kErrorSharingViolation);
      return false;
    }
    if (S_ISDIR(targetInfo.st_mode) || IsReadOnlyMode(targetInfo.st_mode)) {
      SetLastError(kErrorAccessDenied);
      return false;
    }
  }
  return CopyOpenFile(in.get(), sourceInfo, target, failIfExists);
}

bool CreateFolder(std::string_view path) {
  const std::string native = ToNativePath(path);
  if (mkdir(native.c_str(), 0777) != 0) {
    SetLastError(errno == ENOENT ? kErrorPathNotFound : ErrorFromErrno(errno));
    return false;
  }
  return true;
}

bool CreateFolderTree(std::string_view path) {
  const std::string native = ToNativePath(path);
  if (native.empty()) {
    SetLastError(kErrorPathNotFound);
    return false;
  }
  // Creates each prefix that ends before a slash, then the whole path: "/a/b" tries "/a" and then
  // "/a/b". Prefixes ending in a slash, from doubled or trailing slashes, are skipped.
  for (std::size_t end = 1; end <= native.size(); ++end) {
    if (end < native.size() && native[end] != '/') {
      continue;
    }
    const std::string prefix = native.substr(0, end);
    if (prefix.back() == '/' || IsExistingFolder(prefix)) {
      continue;
    }
    // EEXIST is tolerated because the entry may already be there. A file at the full path is
    // caught by the check after the loop, as already-exists.
    if (mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) {
      SetLastError(errno == ENOENT ? kErrorPathNotFound : ErrorFromErrno(errno));
      return false;
    }
  }
  if (!IsExistingFolder(native)) {
    SetLastError(kErrorAlreadyExists);
    return false;
  }
  return true;
}

bool RemoveFolder(std::string_view path) {
  const std::string native = ToNativePath(path);
  if (rmdir(native.c_str()) != 0) {
    // POSIX lets rmdir report a non-empty folder with either ENOTEMPTY or EEXIST.
    if (errno == ENOTEMPTY || errno == EEXIST) {
      SetLastError(kErrorDirNotEmpty);
    } else {
      SetErrorForFolderPath(native, errno);
    }
    return false;
  }
  return true;
}

bool DeleteTree(std::string_view path) {
  std::string native = ToNativePath(path);
  // Trailing slashes are stripped so that lstat describes a link named by the path instead of
  // following it, and so that "///" reduces to "/", which is refused.
  while (native.size() > 1 && native.back() == '/') {
    native.pop_back();
  }
  if (native == "/") {
    SetLastError(kErrorAccessDenied);
    return false;
  }
  struct stat info {};
  if (lstat(native.c_str(), &info) != 0) {
    SetErrorForPath(native, errno);
    return false;
  }
  bool errorSet = false;
  return DeleteEntry(native, info, errorSet);
}

int64_t GetFileSize(std::string_view path) {
  struct stat info {};
  if (!StatNative(ToNativePath(path), info)) {
    return -1;
  }
  if (!S_ISREG(info.st_mode)) {
    SetLastError(kErrorAccessDenied);
    return -1;
  }
  return static_cast<int64_t>(info.st_size);
}

bool GetLastWriteTime(std::string_view path, FileTime& out) {
  struct stat info {};
  if (!StatNative(ToNativePath(path), info)) {
    return false;
  }
  out = LastWriteTimeOf(info);
  return true;
}

bool SetLastWriteTime(std::string_view path, FileTime time) {
  return SetFileTimes(path, nullptr, nullptr, &time);
}

bool SetFileTimes(std::string_view path, const FileTime* creation, const FileTime* access,
                  const FileTime* lastWrite) {
  // Linux has no way to set a creation time; it is dropped. A zero time means "leave it", as
  // for SetFileTime.
  static_cast<void>(creation);
  const std::string native = ToNativePath(path);
  // UTIME_OMIT leaves a time untouched, so a null or zero argument changes nothing: passing only
  // lastWrite sets the modification time and keeps the access time.
  timespec times[2] = {};
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_nsec = UTIME_OMIT;
  if (access != nullptr && *access != 0) {
    times[0] = ToTimespec(*access);
  }
  if (lastWrite != nullptr && *lastWrite != 0) {
    times[1] = ToTimespec(*lastWrite);
  }
  struct stat info {};
  if (!StatNative(native, info)) {
    return false;
  }
  if (utimensat(AT_FDCWD, native.c_str(), times, 0) != 0) {
    SetErrorForPath(native, errno);
    return false;
  }
  return true;
}

std::string GetCurrentFolder() {
  // On glibc, getcwd with a null buffer and size 0 allocates a buffer of the needed size, freed
  // here through std::free.
  std::unique_ptr<char, decltype(&std::free)> current(getcwd(nullptr, 0), &std::free);
  if (!current) {
    SetLastErrorFromErrno();
    return {};
  }
  return posix::FromSystemBytes(current.get());
}

bool SetCurrentFolder(std::string_view path) {
  const std::string native = ToNativePath(path);
  if (chdir(native.c_str()) != 0) {
    SetErrorForFolderPath(native, errno);
    return false;
  }
  return true;
}

void FileCloser::operator()(std::FILE* file) const {
  // A handle going out of scope has no one to tell about a failed close; callers that care
  // flush before they let go.
  if (file != nullptr) {
    static_cast<void>(std::fclose(file));
  }
}

FileHandle OpenFile(std::string_view path, const char* mode) {
  const std::string native = ToNativePath(path);
  const bool writes = std::strpbrk(mode, "wa+") != nullptr;
  struct stat info {};
  // Only an existing path is checked; a missing one is left for fopen to create or report.
  if (stat(native.c_str(), &info) == 0) {
    // Windows opens neither a folder as a file nor a read-only file for writing; POSIX would
    // do both (and root ignores the write bits altogether).
    if (S_ISDIR(info.st_mode) || (writes && IsReadOnlyMode(info.st_mode))) {
      SetLastError(kErrorAccessDenied);
      return nullptr;
    }
  }
  // "e": no descriptor leaks into the programs we start.
  const std::string closeOnExecMode = std::string(mode) + "e";
  FileHandle file(std::fopen(native.c_str(), closeOnExecMode.c_str()));
  if (!file) {
    SetErrorForPath(native, errno);
  }
  return file;
}

// Holds the entries matched at First, in order, and the index of the one Next returns.
struct FolderSearch::State {
  std::vector<FoundEntry> entries;
  std::size_t next = 0;
};

FolderSearch::FolderSearch() = default;

FolderSearch::~FolderSearch() = default;

bool FolderSearch::First(std::string_view pattern, FoundEntry& entry) {
  // Drops any earlier search first, so after a failed First, Next reports an invalid handle.
  Close();
  const std::string systemPattern = posix::ToSystemBytes(pattern);
  const std::size_t cut = systemPattern.find_last_of("/\\");
  const std::string namePattern =
      cut == std::string::npos ? systemPattern : systemPattern.substr(cut + 1);
  const std::string folder = cut == std::string::npos
                                 ? std::string(".")
                                 : posix::ResolveSystemPath(systemPattern.substr(0, cut + 1));
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) {
    SetLastError(errno == ENOENT || errno == ENOTDIR ? kErrorPathNotFound : ErrorFromErrno(errno));
    return false;
  }
  std::vector<std::string> names;
  // A drive root has no "." and ".."; "/" plays that part here.
  struct stat folderInfo {};
  struct stat rootInfo {};
  const bool isRoot = stat(folder.c_str(), &folderInfo) == 0 && stat("/", &rootInfo) == 0 &&
                      folderInfo.st_dev == rootInfo.st_dev && folderInfo.st_ino == rootInfo.st_ino;
  if (!isRoot) {
    // Placed first so they come out before the listed names, and matched like any other name:
    // "*.*" keeps them, "*.txt" drops them.
    names = {".", ".."};
  }
  while (const dirent* found = readdir(dir)) {
    if (std::strcmp(found->d_name, ".") != 0 && std::strcmp(found->d_name, "..") != 0) {
      names.emplace_back(found->d_name);
    }
  }
  closedir(dir);

  // Entries are described by stat now, so later changes to the folder are not seen by Next.
  auto state = std::make_unique<State>();
  for (const std::string& name : names) {
    if (namePattern.empty() || !MatchesNamePattern(namePattern, name)) {
      continue;
    }
    const std::string full = JoinPath(folder, name);
    struct stat info {};
    // A link is described by what it points to; a dangling one by the link itself.
    if (stat(full.c_str(), &info) != 0 && lstat(full.c_str(), &info) != 0) {
      continue;
    }
    FoundEntry found;
    found.name = posix::FromSystemBytes(name);
    found.attributes = AttributesFromStat(info);
    found.size = S_ISDIR(info.st_mode) ? 0 : static_cast<int64_t>(info.st_size);
    found.lastWriteTime = LastWriteTimeOf(info);
    state->entries.push_back(std::move(found));
  }
  if (state->entries.empty()) {
    SetLastError(kErrorFileNotFound);
    return false;
  }
  entry = state->entries.front();
  // The first entry is returned here, so Next starts at index 1.
  state->next = 1;
  state_ = std::move(state);
  return true;
}

bool FolderSearch::Next(FoundEntry& entry) {
  if (!state_) {
    SetLastError(kErrorInvalidHandle);
    return false;
  }
  if (state_->next >= state_->entries.size()) {
    SetLastError(kErrorNoMoreFiles);
    return false;
  }
  entry = state_->entries[state_->next++];
  return true;
}

void FolderSearch::Close() { state_.reset(); }

}  // namespace platform
