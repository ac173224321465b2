/*
 * Builds a small tree in a temporary folder for each test and checks two routines against it:
 * CollectFilesRecursive, which appends the full path of every file below a folder to a caller's
 * list, and DeletePathTree, which removes a file or a folder with all its content. SetUp writes
 * five files, one empty nested folder and one read-only file, so each test starts from the same
 * known tree. The listing tests cover order, read-only flags, trailing separators, and paths that
 * are missing or are not folders. Two tests switch to code page 936 to check that a name ending in
 * a trail byte equal to a backslash is kept whole.
 */
#include "support/file_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "code_page_guard.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "support/temp_folder.h"
#include "support/windows_skips.h"

namespace {

using List = std::vector<std::string>;
using testing_support::TempFolder;
using testing_support::WriteBytes;

// Paths with both separators made alike and in a fixed order, to compare listings.
List Normalised(List list) {
  // Windows joins names with backslashes, so both separators are made alike before comparing;
  // sorting then lets a listing in any order match the expected list.
  for (auto& path : list) {
    std::replace(path.begin(), path.end(), '\\', '/');
  }
  std::sort(list.begin(), list.end());
  return list;
}

class FileTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The five files below give five list entries; tree/empty/inner holds no file and must add
    // none.
    WriteBytes(folder_ / "tree/a.txt", "a");
    WriteBytes(folder_ / "tree/sub/b.txt", "b");
    WriteBytes(folder_ / "tree/sub/deeper/c.txt", "c");
    WriteBytes(folder_ / "tree/other/o.txt", "o");
    WriteBytes(folder_ / "tree/other/deeper/p.txt", "p");
    ASSERT_TRUE(platform::CreateFolderTree(folder_ / "tree/empty/inner"));
    // b.txt is made read-only so that a test can see the listing clear that flag.
    ASSERT_TRUE(platform::SetAttributes(folder_ / "tree/sub/b.txt", platform::kAttributeReadOnly));
  }

  TempFolder folder_;
};

TEST_F(FileTreeTest, ListsFilesOnlyDepthFirst) {
  // The list starts with one entry so the test can show that the call appends and keeps what was
  // already there.
  List list = {"kept"};
  support::CollectFilesRecursive(folder_ / "tree", list);
  ASSERT_EQ(list.size(), 6u);
  EXPECT_EQ(list.front(), "kept");
  // root ends in a separator, so a prefix test on it cannot match a sibling whose name merely
  // starts the same.
  std::string root = folder_ / "tree/";
  std::replace(root.begin(), root.end(), '\\', '/');
  EXPECT_EQ(Normalised(List(list.begin() + 1, list.end())),
            Normalised({root + "a.txt", root + "sub/b.txt", root + "sub/deeper/c.txt",
                        root + "other/o.txt", root + "other/deeper/p.txt"}));
  // Depth first, each subfolder's files form one run wherever the subfolder was met; level by
  // level, the two subfolders' files would interleave. Windows joins names with backslashes.
  for (auto& path : list) {
    std::replace(path.begin(), path.end(), '\\', '/');
  }
  // Each subfolder holds two files, one directly inside it and one in its deeper folder, so a
  // depth-first listing puts both next to each other.
  for (const std::string subfolder : {"sub/", "other/"}) {
    SCOPED_TRACE(subfolder);
    const auto inside = [&](const std::string& path) {
      return path.rfind(root + subfolder, 0) == 0;
    };
    const auto first = std::find_if(list.begin(), list.end(), inside);
    const auto afterRun = std::find_if_not(first, list.end(), inside);
    // A count of 2 together with a run of 2 starting at the first match shows that no other file
    // was listed between them.
    EXPECT_EQ(std::count_if(list.begin(), list.end(), inside), 2);
    EXPECT_EQ(afterRun - first, 2);
  }
}

TEST_F(FileTreeTest, ListedFilesAreNoLongerReadOnly) {
  // Checks first that the flag really was set, so the later check of the cleared flag cannot pass
  // by accident.
  ASSERT_NE(platform::GetAttributes(folder_ / "tree/sub/b.txt") & platform::kAttributeReadOnly, 0u);
  List list;
  support::CollectFilesRecursive(folder_ / "tree", list);
  ASSERT_EQ(list.size(), 5u);
  for (const auto& path : list) {
    SCOPED_TRACE(path);
    EXPECT_EQ(platform::GetAttributes(path) & platform::kAttributeReadOnly, 0u);
  }
  // The formerly read-only file can now be deleted like any other.
  EXPECT_TRUE(platform::RemoveFile(folder_ / "tree/sub/b.txt"));
}

TEST_F(FileTreeTest, ATrailingSeparatorMakesNoDifference) {
  List plain;
  support::CollectFilesRecursive(folder_ / "tree", plain);
  for (const char* suffix : {"/", "\\"}) {
    SCOPED_TRACE(suffix);
    List list;
    // folder_ / "tree" is built first and the suffix is then appended to it, giving for example
    // ".../tree/" and ".../tree\".
    support::CollectFilesRecursive(folder_ / "tree" + suffix, list);
    EXPECT_EQ(Normalised(list), Normalised(plain));
  }
}

TEST_F(FileTreeTest, AMissingFolderAddsNothing) {
  List list = {"kept"};
  support::CollectFilesRecursive(folder_ / "missing", list);
  // A path naming a file rather than a folder adds nothing either.
  support::CollectFilesRecursive(folder_ / "tree/a.txt", list);
  EXPECT_EQ(list, List{"kept"});
}

TEST_F(FileTreeTest, AFolderNameEndingInATrailByteGetsItsSeparator) {
  SKIP_ON_WINDOWS_UNLESS_CODE_PAGE(platform::kCodePageGbk);
  // SKIP leaves the test out on Windows unless the system already uses GBK; elsewhere the guard
  // switches the code page for this test only.
  CodePageGuard gbk(936);
  // 乗 in code page 936 is "\x81\x5c": the name's last byte looks like a backslash.
  const std::string folder = folder_ / "\x81\x5c";
  ASSERT_TRUE(platform::CreateFolder(folder));
  {
    const platform::FileHandle file = platform::OpenFile(folder + "/f.txt", "wb");
    ASSERT_TRUE(file);
  }
  List list;
  support::CollectFilesRecursive(folder, list);
  // Exactly one separator must stand between the name and f.txt, which shows that the name's last
  // byte 0x5C was not taken for a separator.
  EXPECT_EQ(list, List{folder + platform::kPathSeparator + "f.txt"});
}

TEST_F(FileTreeTest, DeletePathTreeRemovesAFolderWithItsContent) {
  const struct {
    const char* name;
    const char* trailing;
  } cases[] = {{"one", ""}, {"two", "\\\\"}, {"three", "//"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string tree = folder_ / c.name;
    WriteBytes(tree + "/sub/f.txt", "x");
    // A read-only file inside the folder must not stop the folder from being deleted.
    ASSERT_TRUE(platform::SetAttributes(tree + "/sub/f.txt", platform::kAttributeReadOnly));
    EXPECT_TRUE(support::DeletePathTree(tree + c.trailing));
    EXPECT_FALSE(platform::PathExists(tree));
  }
}

TEST_F(FileTreeTest, DeletePathTreeRemovesASingleFile) {
  EXPECT_TRUE(support::DeletePathTree(folder_ / "tree/a.txt"));
  EXPECT_FALSE(platform::PathExists(folder_ / "tree/a.txt"));
  EXPECT_TRUE(platform::PathExists(folder_ / "tree/sub/b.txt"));
}

TEST_F(FileTreeTest, DeletePathTreeReportsWhatItCouldNotDelete) {
  EXPECT_FALSE(support::DeletePathTree(folder_ / "missing"));
  EXPECT_FALSE(support::DeletePathTree(folder_ / "missing\\"));
  EXPECT_FALSE(support::DeletePathTree(""));
  EXPECT_TRUE(platform::PathExists(folder_ / "tree/a.txt"));
}

TEST_F(FileTreeTest, DeletePathTreeKeepsATrailByteThatLooksLikeABackslash) {
  SKIP_ON_WINDOWS_UNLESS_CODE_PAGE(platform::kCodePageGbk);
  CodePageGuard gbk(936);
  // If the trailing 0x5C were stripped as a separator, the path would lose a byte and name a
  // different folder.
  const std::string folder = folder_ / "x\x81\x5c";
  ASSERT_TRUE(platform::CreateFolder(folder));
  EXPECT_TRUE(support::DeletePathTree(folder));
  EXPECT_FALSE(platform::PathExists(folder));
}

}  // namespace
