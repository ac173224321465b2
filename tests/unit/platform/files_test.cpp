/*
 * Checks the file layer that gives POSIX paths Windows behaviour: names match whatever their case,
 * backslashes separate folders like slashes, the read-only attribute is the file's write bits, and
 * each failure leaves a Windows error code as the thread's last error. The Files fixture gives
 * each test its own temporary root with Path, Write and Read helpers, and FolderSearchTest adds a
 * fixed set of entries for the search tests. Failing calls are preceded by PoisonLastError, so the
 * code they leave is their own. Tests whose behaviour belongs to the system in the Windows build
 * are skipped there, with the reason given.
 */
#include "platform/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "platform/code_page.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "support/temp_folder.h"
#include "support/windows_skips.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadBytes;
using testing_support::TempFolder;
using testing_support::WriteBytes;

// All three write bits: a path counts as writable if any one is set, and MakeReadOnly clears all
// of them.
constexpr fs::perms kWritePerms =
    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;

bool HasWriteBits(const std::string& path) {
  return (fs::status(path).permissions() & kWritePerms) != fs::perms::none;
}

void MakeReadOnly(const std::string& path) {
  fs::permissions(path, kWritePerms, fs::perm_options::remove);
}

class Files : public ::testing::Test {
 protected:
  // Joins a name under the temporary root; names may use either separator and any case, because
  // the calls under test must resolve them.
  std::string Path(std::string_view name) const { return root_ / name; }
  void Write(std::string_view name, std::string_view bytes) const { WriteBytes(Path(name), bytes); }
  std::string Read(std::string_view name) const { return ReadBytes(Path(name)); }

  // Each test object has its own TempFolder, so each test starts from its own root.
  TempFolder root_;
};

// Why some tests are skipped in the Windows build (they run under Wine there).
constexpr const char* kAttributesAreTheSystems =
    "the attributes are the file system's own there (a new file carries the archive attribute)";
constexpr const char* kRootIgnoresReadOnly =
    "Wine keeps the read-only attribute as missing write bits, which root, the test user here, "
    "ignores";
constexpr const char* kCaseOnlyRenameIsWines =
    "Wine keeps a name that differs from the new one only in case";
constexpr const char* kNoSymbolicLinks =
    "the C runtime of the Windows build makes no symbolic links";
constexpr const char* kSearchErrorsAreWines =
    "the search and its errors are Wine's own there (a file named as a folder gives 123)";
constexpr const char* kPatternsAreTheSystems =
    "the system matches the patterns itself there; this checks our imitation of it";

// Sets a stale last error, so that a failing call is seen to set its own.
void PoisonLastError() { platform::SetLastError(platform::kErrorInvalidFunction); }

TEST_F(Files, ExistenceAndMissingPathsReportTheirErrors) {
  // Write is given a name inside Folder without Folder being created first.
  Write("Folder/file.txt", "x");
  struct Case {
    const char* path;
    bool exists;
    bool isFolder;
    uint32_t error;
  };
  // A missing last part gives file not found, while a missing folder above it, or a file used as a
  // folder, gives path not found; trailing separators and backslashes still find the folder.
  const Case cases[] = {
      {"Folder/file.txt", true, false, 0},
      {"folder\\FILE.TXT", true, false, 0},
      {"Folder", true, true, 0},
      {"FOLDER\\", true, true, 0},
      {"Folder/missing.txt", false, false, platform::kErrorFileNotFound},
      {"Missing/file.txt", false, false, platform::kErrorPathNotFound},
      {"Folder/file.txt/below", false, false, platform::kErrorPathNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    PoisonLastError();
    EXPECT_EQ(platform::PathExists(Path(c.path)), c.exists);
    EXPECT_EQ(platform::IsFolder(Path(c.path)), c.isFolder);
    // The error is checked after PathExists and IsFolder, and again after GetAttributes, so each
    // of them must set it on its own.
    if (!c.exists) {
      EXPECT_EQ(platform::GetLastError(), c.error);
      EXPECT_EQ(platform::GetAttributes(Path(c.path)), platform::kInvalidAttributes);
      EXPECT_EQ(platform::GetLastError(), c.error);
    }
  }
}

TEST_F(Files, ReadOnlyAttributeIsTheWriteBits) {
  SKIP_ON_WINDOWS(kAttributesAreTheSystems);
  Write("file.txt", "x");
  fs::create_directory(Path("Folder"));
  const std::string file = Path("file.txt");
  const std::string folder = Path("Folder");
  // A plain file reads as normal and a folder reads as directory only.
  EXPECT_EQ(platform::GetAttributes(file), platform::kAttributeNormal);
  EXPECT_EQ(platform::GetAttributes(folder), platform::kAttributeDirectory);

  struct Case {
    const char* name;
    std::string path;
    uint32_t set;
    uint32_t expected;
    bool writable;
  };
  // Of what is set, only the read-only bit survives: hidden, system and archive are dropped, and
  // read-only plus other bits reads back as read-only alone.
  const Case cases[] = {
      {"read-only file", file, platform::kAttributeReadOnly, platform::kAttributeReadOnly, false},
      {"back to normal", file, platform::kAttributeNormal, platform::kAttributeNormal, true},
      {"read-only with other bits", file,
       platform::kAttributeReadOnly | platform::kAttributeHidden | platform::kAttributeArchive,
       platform::kAttributeReadOnly, false},
      {"other bits are not kept", file, platform::kAttributeHidden | platform::kAttributeSystem,
       platform::kAttributeNormal, true},
      // A Windows folder stays changeable when marked read-only; its permissions stay.
      {"read-only folder", folder, platform::kAttributeReadOnly, platform::kAttributeDirectory,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(platform::SetAttributes(c.path, c.set));
    EXPECT_EQ(platform::GetAttributes(c.path), c.expected);
    EXPECT_EQ(HasWriteBits(c.path), c.writable);
  }

  // Write bits removed from outside, then read through a name in another case, must show as
  // read-only, so the attribute is derived from the bits each time.
  MakeReadOnly(file);
  EXPECT_EQ(platform::GetAttributes(Path("FILE.TXT")), platform::kAttributeReadOnly);
  PoisonLastError();
  EXPECT_FALSE(platform::SetAttributes(Path("missing.txt"), platform::kAttributeNormal));
  EXPECT_EQ(platform::GetLastError(), platform::kErrorFileNotFound);
}

TEST_F(Files, RemoveFileFollowsWindowsRules) {
  Write("plain.txt", "x");
  Write("locked.txt", "x");
  MakeReadOnly(Path("locked.txt"));
  fs::create_directory(Path("Folder"));
  struct Case {
    const char* path;
    bool removed;
    uint32_t error;
  };
  // PLAIN.txt is removed through another case; read-only files and folders both give access
  // denied.
  const Case cases[] = {
      {"PLAIN.txt", true, 0},
      {"locked.txt", false, platform::kErrorAccessDenied},
      {"Folder", false, platform::kErrorAccessDenied},
      {"missing.txt", false, platform::kErrorFileNotFound},
      {"Missing/file.txt", false, platform::kErrorPathNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    PoisonLastError();
    EXPECT_EQ(platform::RemoveFile(Path(c.path)), c.removed);
    if (!c.removed) {
      EXPECT_EQ(platform::GetLastError(), c.error);
    }
  }
  EXPECT_FALSE(fs::exists(Path("plain.txt")));
  EXPECT_EQ(Read("locked.txt"), "x");
  EXPECT_TRUE(fs::is_directory(Path("Folder")));
  // Once the attribute is set back to normal, the same file can be removed.
  ASSERT_TRUE(platform::SetAttributes(Path("locked.txt"), platform::kAttributeNormal));
  EXPECT_TRUE(platform::RemoveFile(Path("locked.txt")));
}

TEST_F(Files, MoveRefusesToReplaceAndReportsMissingPaths) {
  Write("source.txt", "source");
  Write("target.txt", "target");
  fs::create_directory(Path("Folder"));
  struct Case {
    const char* from;
    const char* to;
    uint32_t error;
  };
  // Move never replaces: an existing file, the same file named in another case, and a folder all
  // give already exists, and nothing is changed.
  const Case cases[] = {
      {"source.txt", "target.txt", platform::kErrorAlreadyExists},
      {"source.txt", "TARGET.TXT", platform::kErrorAlreadyExists},
      {"source.txt", "Folder", platform::kErrorAlreadyExists},
      {"missing.txt", "new.txt", platform::kErrorFileNotFound},
      {"Missing/file.txt", "new.txt", platform::kErrorPathNotFound},
      {"source.txt", "Missing/new.txt", platform::kErrorPathNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
    PoisonLastError();
    EXPECT_FALSE(platform::MovePath(Path(c.from), Path(c.to)));
    EXPECT_EQ(platform::GetLastError(), c.error);
  }
  EXPECT_EQ(Read("source.txt"), "source");
  EXPECT_EQ(Read("target.txt"), "target");
}

TEST_F(Files, MoveRenamesFilesAndFolders) {
  Write("Source.txt", "source");
  Write("Tree/Sub/inner.txt", "inner");
  // Source and folder are found through another case, and the new name is taken as written.
  ASSERT_TRUE(platform::MovePath(Path("source.TXT"), Path("Folder-less.hzbak")));
  EXPECT_FALSE(fs::exists(Path("Source.txt")));
  EXPECT_EQ(Read("Folder-less.hzbak"), "source");

  // A whole folder moves with its contents.
  ASSERT_TRUE(platform::MovePath(Path("tree"), Path("Moved")));
  EXPECT_EQ(Read("Moved/Sub/inner.txt"), "inner");

  // A read-only file may be renamed on Windows too.
  MakeReadOnly(Path("Folder-less.hzbak"));
  EXPECT_TRUE(platform::MovePath(Path("Folder-less.hzbak"), Path("back.txt")));
  EXPECT_EQ(Read("back.txt"), "source");
}

TEST_F(Files, ReplaceTakesTheTargetsPlaceInOneStep) {
  Write("new.tmp", "new");
  Write("State.data", "old");
  // The target is found as State.data and keeps that on-disk name, while the source disappears.
  ASSERT_TRUE(platform::ReplacePath(Path("new.tmp"), Path("state.DATA")));
  EXPECT_FALSE(fs::exists(Path("new.tmp")));
  EXPECT_EQ(Read("State.data"), "new");

  Write("fresh.tmp", "fresh");
  // A target that does not exist yet is simply created.
  ASSERT_TRUE(platform::ReplacePath(Path("fresh.tmp"), Path("absent.data")));
  EXPECT_EQ(Read("absent.data"), "fresh");

  PoisonLastError();
  EXPECT_FALSE(platform::ReplacePath(Path("missing.tmp"), Path("absent.data")));
  EXPECT_EQ(platform::GetLastError(), platform::kErrorFileNotFound);
  // A failed replace leaves the existing target as it was.
  EXPECT_EQ(Read("absent.data"), "fresh");
}

TEST_F(Files, MoveThatOnlyChangesCaseRenames) {
  SKIP_ON_WINDOWS(kCaseOnlyRenameIsWines);
  Write("name.txt", "x");
  // A move to the same name in another case is a rename, not an already-exists refusal.
  ASSERT_TRUE(platform::MovePath(Path("name.txt"), Path("NAME.TXT")));
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(root_.path())) {
    names.push_back(entry.path().filename().string());
  }
  // Exactly one entry must remain, so the old spelling is gone and no second file was made.
  EXPECT_EQ(names, std::vector<std::string>{"NAME.TXT"});
}

TEST_F(Files, MoveAcrossFileSystemsCopiesTheFile) {
  // /dev/shm is a memory file system, a different device from the build tree as a rule.
  const fs::path other = fs::path("/dev/shm") / fs::path(root_.path()).parent_path().filename();
  Write("probe", "p");
  std::error_code error;
  // A plain rename of a probe file tells whether the two places are on different devices.
  fs::rename(Path("probe"), other, error);
  // Any other outcome, success included, means no cross-device move can be tested; a probe that
  // did move is removed before skipping.
  if (error != std::errc::cross_device_link) {
    fs::remove(other, error);
    GTEST_SKIP() << "no second file system at hand";
  }
  Write("pack.dat", "pack bytes");
  // MovePath must succeed where a plain rename fails, leaving the bytes at the target and no
  // source.
  ASSERT_TRUE(platform::MovePath(Path("pack.dat"), other.string()));
  EXPECT_FALSE(fs::exists(Path("pack.dat")));
  EXPECT_EQ(ReadBytes(other.string()), "pack bytes");
  fs::remove(other);
}

TEST_F(Files, CopyFailuresLeaveBothFilesIntact) {
  SKIP_ON_WINDOWS(kRootIgnoresReadOnly);
  Write("source.txt", "source");
  Write("target.txt", "target");
  Write("locked.txt", "locked");
  MakeReadOnly(Path("locked.txt"));
  fs::create_directory(Path("Folder"));
  struct Case {
    const char* from;
    const char* to;
    bool failIfExists;
    uint32_t error;
  };
  // With failIfExists, an existing target gives file exists, unlike the already exists of a move.
  // Copying a file onto itself through another case gives sharing violation. Read-only targets,
  // folder targets and folder sources give access denied.
  const Case cases[] = {
      {"source.txt", "target.txt", true, platform::kErrorFileExists},
      {"source.txt", "TARGET.txt", true, platform::kErrorFileExists},
      {"source.txt", "locked.txt", false, platform::kErrorAccessDenied},
      {"source.txt", "Folder", false, platform::kErrorAccessDenied},
      {"source.txt", "SOURCE.TXT", false, platform::kErrorSharingViolation},
      {"Folder", "copy", false, platform::kErrorAccessDenied},
      {"missing.txt", "new.txt", false, platform::kErrorFileNotFound},
      {"Missing/file.txt", "new.txt", false, platform::kErrorPathNotFound},
      {"source.txt", "Missing/new.txt", false, platform::kErrorPathNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
    PoisonLastError();
    EXPECT_FALSE(platform::CopyFileTo(Path(c.from), Path(c.to), c.failIfExists));
    EXPECT_EQ(platform::GetLastError(), c.error);
  }
  // None of the failed copies touched either file or made the new one.
  EXPECT_EQ(Read("source.txt"), "source");
  EXPECT_EQ(Read("target.txt"), "target");
  EXPECT_EQ(Read("locked.txt"), "locked");
  EXPECT_FALSE(fs::exists(Path("new.txt")));
}

TEST_F(Files, CopyKeepsBytesReadOnlyStateAndLastWriteTime) {
  // i * 7 % 251 runs through every byte value from 0 to 250, zero bytes included, so any text
  // handling or truncation would show.
  std::string bytes(200'000, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<char>(i * 7 % 251);
  }
  Write("source.bin", bytes);
  Write("target.bin", "old");
  // A stamp with non-zero 100-nanosecond digits checks that the copy keeps full precision.
  constexpr platform::FileTime kStamp = 130626990421234567;
  ASSERT_TRUE(platform::SetLastWriteTime(Path("source.bin"), kStamp));

  // Both names are in another case, and with failIfExists false the existing target is
  // overwritten.
  ASSERT_TRUE(platform::CopyFileTo(Path("SOURCE.bin"), Path("target.BIN"), false));
  EXPECT_EQ(Read("target.bin"), bytes);
  platform::FileTime copied = 0;
  ASSERT_TRUE(platform::GetLastWriteTime(Path("target.bin"), copied));
  EXPECT_EQ(copied, kStamp);

  MakeReadOnly(Path("source.bin"));
  // A read-only source may be copied, and the copy is read-only too.
  ASSERT_TRUE(platform::CopyFileTo(Path("source.bin"), Path("fresh.bin"), true));
  EXPECT_EQ(Read("fresh.bin"), bytes);
  // Windows also marks the copy for archiving; only the read-only state is ours to keep.
  EXPECT_EQ(platform::GetAttributes(Path("fresh.bin")) & ~platform::kAttributeArchive,
            platform::kAttributeReadOnly);
}

TEST_F(Files, CreateAndRemoveFolders) {
  Write("file.txt", "x");
  Write("Full/inner.txt", "x");
  struct Case {
    const char* name;
    // Each case names the call it runs, so creation and removal share one table and run in order.
    bool (*call)(std::string_view);
    const char* path;
    bool succeeds;
    uint32_t error;
  };
  // Order matters: New is made first, refused again as NEW, and removed last as new. Removing a
  // file gives directory error, and a full folder gives not empty.
  const Case cases[] = {
      {"create", platform::CreateFolder, "New", true, 0},
      {"create existing", platform::CreateFolder, "NEW", false, platform::kErrorAlreadyExists},
      {"create over a file", platform::CreateFolder, "file.txt", false,
       platform::kErrorAlreadyExists},
      {"create below missing", platform::CreateFolder, "Missing/New", false,
       platform::kErrorPathNotFound},
      {"remove not empty", platform::RemoveFolder, "full", false, platform::kErrorDirNotEmpty},
      {"remove missing", platform::RemoveFolder, "Missing", false, platform::kErrorFileNotFound},
      {"remove below missing", platform::RemoveFolder, "Missing/Sub", false,
       platform::kErrorPathNotFound},
      {"remove a file", platform::RemoveFolder, "file.txt", false, platform::kErrorDirectory},
      {"remove", platform::RemoveFolder, "new", true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PoisonLastError();
    EXPECT_EQ(c.call(Path(c.path)), c.succeeds);
    if (!c.succeeds) {
      EXPECT_EQ(platform::GetLastError(), c.error);
    }
  }
  EXPECT_FALSE(fs::exists(Path("New")));
  EXPECT_EQ(Read("Full/inner.txt"), "x");
}

TEST_F(Files, CreateFolderTreeMakesEveryMissingParent) {
  Write("Game/file.txt", "x");
  struct Case {
    const char* path;
    const char* created;  // nullptr when the call must fail
    uint32_t error;
  };
  // Mixed and trailing separators and other case are accepted, and existing parts such as Game are
  // reused; a file in the way gives already exists, or path not found below it.
  const Case cases[] = {
      {"game\\Contents/Local\\CookedPC\\", "Game/Contents/Local/CookedPC", 0},
      {"GAME/contents/local", "Game/Contents/Local", 0},
      {"a/b/c/d", "a/b/c/d", 0},
      {"game/file.txt", nullptr, platform::kErrorAlreadyExists},
      {"game/file.txt/below", nullptr, platform::kErrorPathNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    PoisonLastError();
    // Only success is checked against the table; created folders are then checked under their
    // on-disk names.
    EXPECT_EQ(platform::CreateFolderTree(Path(c.path)), c.created != nullptr);
    if (c.created != nullptr) {
      EXPECT_TRUE(fs::is_directory(Path(c.created)));
    } else {
      EXPECT_EQ(platform::GetLastError(), c.error);
    }
  }
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(root_.path())) {
    names.push_back(entry.path().filename().string());
  }
  // No second folder spelled game may appear next to Game.
  EXPECT_EQ(std::count(names.begin(), names.end(), "game"), 0);
}

TEST_F(Files, DeleteTreeRemovesEverythingReadOnlyIncluded) {
  SKIP_ON_WINDOWS(kNoSymbolicLinks);
  Write("Tree/a.txt", "a");
  Write("Tree/Sub/b.txt", "b");
  Write("Tree/Sub/Deeper/c.txt", "c");
  fs::create_directories(Path("Tree/Empty"));
  MakeReadOnly(Path("Tree/a.txt"));
  MakeReadOnly(Path("Tree/Sub/Deeper/c.txt"));
  // Deeper keeps only owner read and run bits, so DeleteTree must also empty a folder without
  // write permission.
  fs::permissions(Path("Tree/Sub/Deeper"), fs::perms::owner_read | fs::perms::owner_exec);
  // A link inside the tree goes; what it points to stays.
  Write("Outside/keep.txt", "keep");
  fs::create_directory_symlink(Path("Outside"), Path("Tree/Sub/link"));

  // Other case and a doubled trailing backslash still name Tree.
  ASSERT_TRUE(platform::DeleteTree(Path("tree\\\\")));
  EXPECT_FALSE(fs::exists(Path("Tree")));
  EXPECT_EQ(Read("Outside/keep.txt"), "keep");

  Write("single.txt", "x");
  MakeReadOnly(Path("single.txt"));
  // A single read-only file, named in another case, is also deleted.
  EXPECT_TRUE(platform::DeleteTree(Path("SINGLE.txt")));
  EXPECT_FALSE(fs::exists(Path("single.txt")));

  PoisonLastError();
  EXPECT_FALSE(platform::DeleteTree(Path("Missing")));
  EXPECT_EQ(platform::GetLastError(), platform::kErrorFileNotFound);
  PoisonLastError();
  EXPECT_FALSE(platform::DeleteTree(Path("Missing/Sub")));
  EXPECT_EQ(platform::GetLastError(), platform::kErrorPathNotFound);
}

TEST_F(Files, FileSize) {
  Write("data.bin", std::string(12345, 'z'));
  Write("empty.bin", "");
  fs::create_directory(Path("Folder"));
  struct Case {
    const char* path;
    int64_t size;
    uint32_t error;
  };
  // A size of -1 means failure; a folder has no size and gives access denied.
  const Case cases[] = {
      {"DATA.bin", 12345, 0},
      {"empty.bin", 0, 0},
      {"Folder", -1, platform::kErrorAccessDenied},
      {"missing.bin", -1, platform::kErrorFileNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    PoisonLastError();
    EXPECT_EQ(platform::GetFileSize(Path(c.path)), c.size);
    if (c.size < 0) {
      EXPECT_EQ(platform::GetLastError(), c.error);
    }
  }
}

TEST_F(Files, LastWriteTimeIsKeptTo100Nanoseconds) {
  Write("file.txt", "x");
  const std::string file = Path("FILE.txt");
  // Each stamp must come back exactly, including values before 1970 and after the 32-bit seconds
  // range.
  const platform::FileTime cases[] = {
      116444736000000001,  // just after 1970 starts
      116302906601234567,  // before 1970
      119600064000000000,  // the earliest DOS time
      130626990429999999,
      137919572480000005,  // after the 32-bit seconds counter ends
  };
  for (platform::FileTime stamp : cases) {
    SCOPED_TRACE(stamp);
    ASSERT_TRUE(platform::SetLastWriteTime(file, stamp));
    platform::FileTime read = 0;
    ASSERT_TRUE(platform::GetLastWriteTime(file, read));
    EXPECT_EQ(read, stamp);
  }

  // Only the given times change; zero means "leave it" as for SetFileTime.
  constexpr platform::FileTime kStamp = 130626990420000000;
  ASSERT_TRUE(platform::SetLastWriteTime(file, kStamp));
  const platform::FileTime creation = 119600064000000000;
  const platform::FileTime access = 125963012967890000;
  const platform::FileTime zero = 0;
  // Null pointers skip the creation or access time; the zero write time in the next call must also
  // leave the write time alone.
  ASSERT_TRUE(platform::SetFileTimes(file, &creation, &access, nullptr));
  ASSERT_TRUE(platform::SetFileTimes(file, nullptr, nullptr, &zero));
  platform::FileTime read = 0;
  ASSERT_TRUE(platform::GetLastWriteTime(file, read));
  EXPECT_EQ(read, kStamp);

  MakeReadOnly(Path("file.txt"));
  // Times can still be set on a read-only file.
  EXPECT_TRUE(platform::SetLastWriteTime(file, kStamp + 1));

  PoisonLastError();
  EXPECT_FALSE(platform::SetLastWriteTime(Path("missing.txt"), kStamp));
  EXPECT_EQ(platform::GetLastError(), platform::kErrorFileNotFound);
  PoisonLastError();
  EXPECT_FALSE(platform::GetLastWriteTime(Path("Missing/file.txt"), read));
  EXPECT_EQ(platform::GetLastError(), platform::kErrorPathNotFound);
}

TEST_F(Files, CurrentFolder) {
  Write("Sub/file.txt", "x");
  // The current folder is process-wide, so it is saved and set back before the results are
  // checked.
  const std::string saved = platform::GetCurrentFolder();
  ASSERT_FALSE(saved.empty());
  // Other case and a trailing backslash still enter Sub.
  ASSERT_TRUE(platform::SetCurrentFolder(Path("SUB\\")));
  const std::string current = platform::GetCurrentFolder();
  // A relative name is resolved against the new current folder, in any case.
  const bool relativeFound = platform::PathExists("FILE.txt");
  struct Case {
    const char* path;
    uint32_t error;
  };
  // A missing folder gives file not found, a missing parent gives path not found, and a file gives
  // directory error.
  const Case cases[] = {
      {"Missing", platform::kErrorFileNotFound},
      {"Missing/Sub", platform::kErrorPathNotFound},
      {"Sub/file.txt", platform::kErrorDirectory},
  };
  // Errors are collected here and compared only after the saved folder is restored.
  std::vector<uint32_t> errors;
  for (const Case& c : cases) {
    PoisonLastError();
    EXPECT_FALSE(platform::SetCurrentFolder(Path(c.path))) << c.path;
    errors.push_back(platform::GetLastError());
  }
  ASSERT_TRUE(platform::SetCurrentFolder(saved));
  // Windows keeps the case the folder was named in; ours finds the name as it is on disk.
#if defined(_WIN32)
  EXPECT_TRUE(fs::equivalent(current, Path("Sub")));
#else
  // On POSIX the reported folder is the on-disk spelling Sub, not the SUB that was given.
  EXPECT_EQ(current, Path("Sub"));
#endif
  EXPECT_TRUE(relativeFound);
  for (std::size_t i = 0; i < errors.size(); ++i) {
    EXPECT_EQ(errors[i], cases[i].error) << cases[i].path;
  }
}

TEST_F(Files, OpenFileWritesAndReadsWithWindowsRefusals) {
  SKIP_ON_WINDOWS(kRootIgnoresReadOnly);
  {
    // Each handle lives in its own block, so the file is closed before it is opened again or read.
    platform::FileHandle file = platform::OpenFile(Path("data.txt"), "wb");
    ASSERT_TRUE(file);
    ASSERT_EQ(std::fwrite("hello", 1, 5, file.get()), 5U);
  }
  {
    // The existing file is found whatever the case of the name.
    platform::FileHandle file = platform::OpenFile(Path("DATA.TXT"), "ab");
    ASSERT_TRUE(file);
    ASSERT_EQ(std::fwrite(" world", 1, 6, file.get()), 6U);
  }
  EXPECT_EQ(Read("data.txt"), "hello world");
  {
    platform::FileHandle file = platform::OpenFile(Path("Data.txt"), "rb");
    ASSERT_TRUE(file);
    char buffer[16] = {};
    // Asking for 16 bytes returns the 11 written, so the append kept the first write.
    EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, file.get()), 11U);
  }

  MakeReadOnly(Path("data.txt"));
  fs::create_directory(Path("Folder"));
  struct Case {
    const char* path;
    const char* mode;
    uint32_t error;
  };
  // Every writing mode on a read-only file gives access denied, as does opening a folder; a
  // missing file or parent gives the usual not-found codes.
  const Case cases[] = {
      {"data.txt", "wb", platform::kErrorAccessDenied},
      {"data.txt", "ab", platform::kErrorAccessDenied},
      {"data.txt", "r+b", platform::kErrorAccessDenied},
      {"Folder", "rb", platform::kErrorAccessDenied},
      {"missing.txt", "rb", platform::kErrorFileNotFound},
      {"Missing/new.txt", "wb", platform::kErrorPathNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + c.mode);
    PoisonLastError();
    EXPECT_FALSE(platform::OpenFile(Path(c.path), c.mode));
    EXPECT_EQ(platform::GetLastError(), c.error);
  }
  EXPECT_EQ(Read("data.txt"), "hello world");
  // A read-only file can still be opened for reading.
  EXPECT_TRUE(platform::OpenFile(Path("data.txt"), "rb"));
}

class FolderSearchTest : public Files {
 protected:
  // Every test of this fixture sees the same entries: four files, one with an accented name, and a
  // Sub folder holding inner.txt.
  void SetUp() override {
    Write("a.txt", "aaa");
    Write("B.TXT", "b");
    Write("c.dat", "c");
    Write("noext", "");
    // "é.txt" in the system code page: "?" takes the whole character.
    const platform::FileHandle file = platform::OpenFile(Path(Accented()), "wb");
    ASSERT_TRUE(file);
    Write("Sub/inner.txt", "inner");
  }

  // Gives the accented name in the system code page, the form OpenFile is handed here; search
  // results are compared in UTF-8, as the expected names show.
  static std::string Accented() {
    std::string name;
    platform::ConvertCodePage(platform::kCodePageUtf8, platform::kCodePageAnsi, "\xC3\xA9.txt",
                              name);
    return name;
  }

  // Returns nullopt when First fails, otherwise every name in the order found; the search must end
  // with no more files as the last error.
  std::optional<std::vector<std::string>> Search(const std::string& pattern) {
    platform::FolderSearch search;
    platform::FoundEntry entry;
    if (!search.First(pattern, entry)) {
      return std::nullopt;
    }
    std::vector<std::string> names{entry.name};
    while (search.Next(entry)) {
      names.push_back(entry.name);
    }
    EXPECT_EQ(platform::GetLastError(), platform::kErrorNoMoreFiles);
    return names;
  }
};

TEST_F(FolderSearchTest, PatternsMatchLikeWindows) {
  SKIP_ON_WINDOWS(kPatternsAreTheSystems);
  using Names = std::set<std::string>;
  // Searches also report . and .. as entries.
  const Names all = {".", "..", "a.txt", "B.TXT", "c.dat", "noext", "\xC3\xA9.txt", "Sub"};
  struct Case {
    const char* pattern;
    Names expected;
  };
  // *.* matches noext although it has no dot, * and ? ignore case, ? matches the accented
  // character as one, and a pattern after a folder name lists that folder.
  const Case cases[] = {
      {"*", all},
      {"*.*", all},
      {"*.txt", {"a.txt", "B.TXT", "\xC3\xA9.txt"}},
      {"?.TXT", {"a.txt", "B.TXT", "\xC3\xA9.txt"}},
      {"?.t?t", {"a.txt", "B.TXT", "\xC3\xA9.txt"}},
      {"c*", {"c.dat"}},
      {"*o*", {"noext"}},
      {"noext.*", {"noext"}},
      {"SUB", {"Sub"}},
      {"sub\\*", {".", "..", "inner.txt"}},
      {"SUB/*.*", {".", "..", "inner.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    const auto found = Search(Path(c.pattern));
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(Names(found->begin(), found->end()), c.expected);
    // The size check catches a name reported twice, which the set alone would hide.
    EXPECT_EQ(found->size(), c.expected.size());
  }
  const auto everything = Search(Path("*.*"));
  ASSERT_TRUE(everything.has_value());
  ASSERT_GE(everything->size(), 2U);
  // . and .. must come first, in that order.
  EXPECT_EQ((*everything)[0], ".");
  EXPECT_EQ((*everything)[1], "..");
}

TEST_F(FolderSearchTest, NothingFoundAndMissingFoldersFail) {
  SKIP_ON_WINDOWS(kSearchErrorsAreWines);
  struct Case {
    const char* pattern;
    uint32_t error;
  };
  // No match gives file not found; a missing folder, or a file used as a folder, gives path not
  // found.
  const Case cases[] = {
      {"*.none", platform::kErrorFileNotFound},
      {"a.txt?x", platform::kErrorFileNotFound},
      {"Missing/*.*", platform::kErrorPathNotFound},
      {"a.txt/*", platform::kErrorPathNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    PoisonLastError();
    platform::FolderSearch search;
    platform::FoundEntry entry;
    EXPECT_FALSE(search.First(Path(c.pattern), entry));
    EXPECT_EQ(platform::GetLastError(), c.error);
  }
}

TEST_F(FolderSearchTest, EntriesCarryAttributesSizeAndTime) {
  constexpr platform::FileTime kStamp = 130626990420000000;
  ASSERT_TRUE(platform::SetLastWriteTime(Path("a.txt"), kStamp));
  ASSERT_TRUE(platform::SetAttributes(Path("a.txt"), platform::kAttributeReadOnly));
  platform::FolderSearch search;
  platform::FoundEntry entry;
  // A name without wildcards finds that one entry, reported in its on-disk case.
  ASSERT_TRUE(search.First(Path("A.TXT"), entry));
  EXPECT_EQ(entry.name, "a.txt");
  // Windows also marks a new file for archiving.
  EXPECT_EQ(entry.attributes & ~platform::kAttributeArchive, platform::kAttributeReadOnly);
  // The size is the three bytes of aaa, and the time is the stamp just set.
  EXPECT_EQ(entry.size, 3);
  EXPECT_EQ(entry.lastWriteTime, kStamp);
  // First may be called again on the same search to start a new one.
  ASSERT_TRUE(search.First(Path("sub"), entry));
  EXPECT_EQ(entry.attributes, platform::kAttributeDirectory);

  // sub matches one entry, so Next ends at once with no more files.
  EXPECT_FALSE(search.Next(entry));
  EXPECT_EQ(platform::GetLastError(), platform::kErrorNoMoreFiles);
  // After Close, and on a search never started, Next fails with invalid handle.
  search.Close();
  EXPECT_FALSE(search.Next(entry));
  EXPECT_EQ(platform::GetLastError(), platform::kErrorInvalidHandle);
  platform::FolderSearch unused;
  EXPECT_FALSE(unused.Next(entry));
  EXPECT_EQ(platform::GetLastError(), platform::kErrorInvalidHandle);
}

}  // namespace
