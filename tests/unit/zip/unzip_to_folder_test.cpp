/*
 * Tests UnzipToFolder end to end. Archives made by the zip tool or by BuildArchive are unpacked
 * into dest_, and the resulting tree, file contents and attributes are checked. The cases cover
 * deep and empty folders, unsafe names, Windows read-only attributes, over-long paths, relative
 * paths, failing inputs and damaged entries. SetUp records the current folder and TearDown
 * requires it unchanged, so every test also checks that UnzipToFolder restores the caller's
 * folder.
 */
#include "support/zip/unzip_to_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/files.h"
#include "support/temp_folder.h"
#include "support/windows_skips.h"
#include "zip_test_support.h"

namespace support {
namespace {

using testing_support::ReadBytes;
using testing_support::TempFolder;
using testing_support::WriteBytes;
using zip_test::BuildArchive;
using zip_test::FolderNames;
using zip_test::HandEntry;

class UnzipToFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    startFolder_ = platform::GetCurrentFolder();
    ASSERT_TRUE(platform::CreateFolder(dest_));
  }
  void TearDown() override {
    EXPECT_EQ(platform::GetCurrentFolder(), startFolder_) << "current folder not restored";
    // The folder is restored even after a failed check, so one test's change does not carry into
    // the next.
    platform::SetCurrentFolder(startFolder_);
  }

  TempFolder folder_;
  // This depends on folder_ being declared before dest_, since members start in declaration order.
  // The trailing slash lets tests append names with +.
  const std::string dest_ = folder_ / "dest/";
  std::string startFolder_;
};

TEST_F(UnzipToFolderTest, SubFoldersAreCreatedBeforeTheirFiles) {
  SKIP_ON_WINDOWS(zip_test::kMadeByZipTool);
  WriteBytes(folder_ / "src/sub/dir/file.txt", "deep\n");
  WriteBytes(folder_ / "src/top.txt", zip_test::CompressibleText(40000));
  WriteBytes(folder_ / "src/sub/mid.bin", zip_test::RandomBytes(20000));
  // File entries only: the folders come from the names alone.
  zip_test::RunZip(folder_ / "src", "../files.zip top.txt sub/dir/file.txt sub/mid.bin");
  // A file already in the destination must be replaced by the archive's copy.
  WriteBytes(dest_ + "top.txt", "an older file that is replaced");

  ASSERT_TRUE(UnzipToFolder(folder_ / "files.zip", dest_));
  // The zip tool was given no folder entries, so sub and sub/dir exist only because names
  // containing them were written.
  EXPECT_EQ(FolderNames(dest_), (std::vector<std::string>{"sub", "top.txt"}));
  EXPECT_EQ(FolderNames(dest_ + "sub/"), (std::vector<std::string>{"dir", "mid.bin"}));
  EXPECT_EQ(ReadBytes(dest_ + "sub/dir/file.txt"), "deep\n");
  EXPECT_TRUE(ReadBytes(dest_ + "top.txt") == zip_test::CompressibleText(40000));
  EXPECT_TRUE(ReadBytes(dest_ + "sub/mid.bin") == zip_test::RandomBytes(20000));
}

TEST_F(UnzipToFolderTest, StubbedRecursiveArchiveWithFolderEntries) {
  SKIP_ON_WINDOWS(zip_test::kMadeByZipTool);
  WriteBytes(folder_ / "src/tree/a/b/c.txt", "c\n");
  platform::CreateFolderTree(folder_ / "src/tree/empty");
  // With -r the tool also stores folder entries, which is how tree/empty, holding no files,
  // reaches the destination.
  zip_test::RunZip(folder_ / "src", "-r ../tree.zip tree");
  WriteBytes(folder_ / "stubbed.zip",
             zip_test::RandomBytes(1000, 5) + ReadBytes(folder_ / "tree.zip"));

  ASSERT_TRUE(UnzipToFolder(folder_ / "stubbed.zip", dest_));
  EXPECT_EQ(FolderNames(dest_ + "tree/"), (std::vector<std::string>{"a", "empty"}));
  EXPECT_TRUE(platform::IsFolder(dest_ + "tree/empty"));
  EXPECT_EQ(ReadBytes(dest_ + "tree/a/b/c.txt"), "c\n");
}

TEST_F(UnzipToFolderTest, UnsafeNamesAreNotWritten) {
  const std::string outsideFile = folder_ / "absolute-outside.txt";
  std::string backslashed = folder_ / "backslash-outside.txt";
  // This is the same kind of absolute path, but with backslash separators.
  std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
  // These names are parent-relative, absolute, drive-relative, or climb out through sub, with both
  // separator styles, plus bare parent names.
  const std::vector<std::string> unsafeNames = {
      "../outside.txt",       "..\\outside-back.txt",         outsideFile, backslashed, "C:x",
      "sub/../../escape.txt", "sub\\..\\..\\escape-back.txt", "..",        "sub/..",    "../"};
  std::vector<HandEntry> entries;
  entries.emplace_back("safe.txt", "safe\n");
  for (const std::string& name : unsafeNames) {
    // Method 8 deflates these bodies, so they are refused by name and not for an unreadable body.
    entries.emplace_back(name, "must not be written\n", 8);
  }
  entries.emplace_back("sub/inner.txt", "inner\n");
  WriteBytes(folder_ / "unsafe.zip", BuildArchive(entries));

  ASSERT_TRUE(UnzipToFolder(folder_ / "unsafe.zip", dest_));
  EXPECT_EQ(FolderNames(dest_), (std::vector<std::string>{"safe.txt", "sub"}));
  EXPECT_EQ(FolderNames(dest_ + "sub/"), (std::vector<std::string>{"inner.txt"}));
  // Nothing may appear beside dest in the temporary folder, which is where the parent-relative
  // names would land.
  EXPECT_EQ(FolderNames(folder_.path()), (std::vector<std::string>{"dest", "unsafe.zip"}));
  EXPECT_FALSE(platform::PathExists(outsideFile));
  EXPECT_EQ(ReadBytes(dest_ + "safe.txt"), "safe\n");
  EXPECT_EQ(ReadBytes(dest_ + "sub/inner.txt"), "inner\n");
}

TEST_F(UnzipToFolderTest, WindowsReadOnlyFilesComeOutWritable) {
  SKIP_ON_WINDOWS(zip_test::kMadeByZipTool);
  WriteBytes(folder_ / "src/readme.txt", "from windows\n");
  WriteBytes(folder_ / "src/hidden.txt", "hidden\n");
  zip_test::RunZip(folder_ / "src", "../windows.zip readme.txt hidden.txt");
  std::string bytes = ReadBytes(folder_ / "windows.zip");
  const auto layout = zip_test::ReadLayout(bytes);
  const uint32_t attributes[] = {0x01, 0x23};  // read-only; read-only, hidden, archive
  for (std::size_t i = 0; i < layout.centralRecords.size(); ++i) {
    // A made-by value of 0x0014 has a zero high byte, marking an MS-DOS host under the zip format.
    // The external attributes at +38 are then read as DOS bits rather than Unix mode bits.
    zip_test::Put16(bytes, layout.centralRecords[i] + 4, 0x0014);
    zip_test::Put32(bytes, layout.centralRecords[i] + 38, attributes[i]);
  }
  WriteBytes(folder_ / "windows.zip", bytes);

  ASSERT_TRUE(UnzipToFolder(folder_ / "windows.zip", dest_));
  for (const char* name : {"readme.txt", "hidden.txt"}) {
    SCOPED_TRACE(name);
    const uint32_t got = platform::GetAttributes(dest_ + name);
    ASSERT_NE(got, platform::kInvalidAttributes);
    EXPECT_EQ(got & platform::kAttributeReadOnly, 0u);
  }
  EXPECT_EQ(ReadBytes(dest_ + "readme.txt"), "from windows\n");
  // Because nothing stays read-only, the same archive unpacks over its own output.
  EXPECT_TRUE(UnzipToFolder(folder_ / "windows.zip", dest_));
  EXPECT_EQ(ReadBytes(dest_ + "hidden.txt"), "hidden\n");
}

TEST_F(UnzipToFolderTest, LongNamesAreCutAndStillWritten) {
  SKIP_ON_WINDOWS(zip_test::kMadeByZipTool);
  const std::string first(100, 'a');
  const std::string second(100, 'b');
  const std::string file = std::string(94, 'c') + ".txt";
  WriteBytes(folder_ / ("src/" + first + "/" + second + "/" + file), "long\n");
  zip_test::RunZip(folder_ / "src", "../long.zip " + first + "/" + second + "/" + file);

  ASSERT_TRUE(UnzipToFolder(folder_ / "long.zip", dest_));
  // The full path is 100 + 1 + 100 + 1 + 98 = 300 characters. Cut to 259 characters, 202 of them
  // are the two folders and slashes, leaving 57 for the file name.
  const std::string cut = (first + "/" + second + "/" + file).substr(0, 259);
  EXPECT_EQ(ReadBytes(dest_ + cut), "long\n");
  EXPECT_EQ(FolderNames(dest_ + first + "/" + second + "/"),
            (std::vector<std::string>{file.substr(0, 57)}));
}

TEST_F(UnzipToFolderTest, RelativeArchivePathIsTakenFromTheCallersFolder) {
  SKIP_ON_WINDOWS(zip_test::kMadeByZipTool);
  WriteBytes(folder_ / "src/x.txt", "x\n");
  zip_test::RunZip(folder_ / "src", "../relative.zip x.txt");
  // Relative archive and folder names resolve from this folder, so "dest" means dest_.
  ASSERT_TRUE(platform::SetCurrentFolder(folder_.path()));
  const std::string callerFolder = platform::GetCurrentFolder();
  EXPECT_TRUE(UnzipToFolder("relative.zip", "dest"));
  EXPECT_EQ(platform::GetCurrentFolder(), callerFolder);
  EXPECT_EQ(ReadBytes(dest_ + "x.txt"), "x\n");
  // TearDown expects the start folder, so it is restored here after the test changed it on
  // purpose.
  platform::SetCurrentFolder(startFolder_);
}

TEST_F(UnzipToFolderTest, FailuresReturnFalse) {
  SKIP_ON_WINDOWS(zip_test::kMadeByZipTool);
  WriteBytes(folder_ / "not-a-zip.zip", "just text, no archive here");
  WriteBytes(folder_ / "src/y.txt", "y\n");
  zip_test::RunZip(folder_ / "src", "../good.zip y.txt");
  const std::string good = ReadBytes(folder_ / "good.zip");
  // Half of a small archive loses the end record and the directory.
  WriteBytes(folder_ / "truncated.zip", good.substr(0, good.size() / 2));
  struct Case {
    const char* what;
    std::string archive;
    std::string folder;
  };
  const Case cases[] = {
      {"missing archive", folder_ / "absent.zip", dest_},
      {"missing folder", folder_ / "good.zip", folder_ / "no-such-folder/"},
      {"not an archive", folder_ / "not-a-zip.zip", dest_},
      {"truncated archive", folder_ / "truncated.zip", dest_},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.what);
    EXPECT_FALSE(UnzipToFolder(item.archive, item.folder));
    EXPECT_EQ(platform::GetCurrentFolder(), startFolder_);
  }
  // No failing call may leave anything behind in the destination.
  EXPECT_TRUE(FolderNames(dest_).empty());
  EXPECT_FALSE(platform::PathExists(folder_ / "no-such-folder"));
}

TEST_F(UnzipToFolderTest, DamagedEntriesDoNotStopTheOthers) {
  std::vector<HandEntry> entries;
  entries.emplace_back("first.txt", "first\n");
  // An entry stored with method 12, which the name marks as bzip2, is expected to be left out
  // while the rest are written.
  entries.emplace_back("bzip2.bin", "pretend", 12);
  HandEntry corrupt("corrupt.txt", zip_test::CompressibleText(3000) + "lost", 8);
  // Deflate without finishing ends at a byte-aligned block boundary, so the 0xFF bytes are read as
  // a broken next block header. The 3000 bytes before the damage are still written, though the
  // header promises the data with "lost" added.
  corrupt.body = zip_test::Deflate(zip_test::CompressibleText(3000), false) + "\xFF\xFF";
  entries.push_back(corrupt);
  entries.emplace_back("last.txt", "last\n");
  WriteBytes(folder_ / "damaged.zip", BuildArchive(entries));

  // Damaged or skipped entries do not make the whole call return false.
  ASSERT_TRUE(UnzipToFolder(folder_ / "damaged.zip", dest_));
  EXPECT_EQ(FolderNames(dest_), (std::vector<std::string>{"corrupt.txt", "first.txt", "last.txt"}));
  EXPECT_TRUE(ReadBytes(dest_ + "corrupt.txt") == zip_test::CompressibleText(3000));
  EXPECT_EQ(ReadBytes(dest_ + "last.txt"), "last\n");
}

}  // namespace
}  // namespace support
