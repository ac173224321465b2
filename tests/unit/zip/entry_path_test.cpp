/*
 * Checks three path helpers used for archive entries: which entry names count as unsafe, where the
 * last path separator sits when the system code page can make a trail byte look like a backslash,
 * and how chains of folders are made below a root while unsafe paths make nothing.
 */
#include "support/zip/entry_path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/code_page.h"
#include "platform/files.h"
#include "support/temp_folder.h"
#include "zip_test_support.h"

namespace support {
namespace {

using testing_support::TempFolder;

TEST(EntryPathTest, UnsafeNamesAreRecognised) {
  struct Case {
    const char* name;
    bool unsafe;
  };
  const Case cases[] = {
      {"", false},
      {"file.txt", false},
      {"sub/dir/file.txt", false},
      {"sub\\dir\\file.txt", false},
      {"..file", false},
      {"file..", false},
      {"a/..b/c", false},
      {"a/b../c", true},  // refused along with real steps up: the search is for "../"
      {"./file", false},
      {"../outside.txt", true},
      {"..\\outside.txt", true},
      {"sub/../../x", true},
      {"sub\\..\\x", true},
      {"..", true},
      {"sub/..", true},
      {"sub\\..", true},
      {"/abs", true},
      {"\\abs", true},
      {"C:x", true},
      {"c:\\windows\\x", true},
      {"C", false},
  };
  // Each case is traced by its name, so a failing expectation shows which input it was; the empty
  // name is expected to be safe.
  for (const Case& item : cases) {
    SCOPED_TRACE(item.name);
    EXPECT_EQ(IsUnsafeEntryName(item.name), item.unsafe);
  }
}

TEST(EntryPathTest, LastSeparatorStepsByCharacter) {
  EXPECT_EQ(FindLastPathSeparator("no-separator"), std::string_view::npos);
  // Both separators count: in "a/b\\c" the backslash at index 3 comes after the slash at index 1,
  // and in "a/b/" the trailing slash is itself the last separator.
  EXPECT_EQ(FindLastPathSeparator("a/b\\c"), 3u);
  EXPECT_EQ(FindLastPathSeparator("a/b/"), 3u);
  ASSERT_TRUE(platform::IsCodePageSupported(platform::kCodePageGbk));
  // The code page in force is saved before switching to GBK and put back at the end of the test.
  const uint32_t previous = platform::GetSystemCodePage();
  platform::SetSystemCodePage(platform::kCodePageGbk);
  // In GBK, 0x95 0x5C is one character whose second byte equals "\\".
  EXPECT_EQ(FindLastPathSeparator("dir/\x95\x5C"), 3u);
  // The lead byte at index 0 takes the 0x5C with it, so the slash at index 2 is the only
  // separator.
  EXPECT_EQ(FindLastPathSeparator("\x95\x5C/x"), 2u);
  platform::SetSystemCodePage(platform::kCodePageUtf8);
  EXPECT_EQ(FindLastPathSeparator("dir/\x95\x5C"), 5u) << "in UTF-8 the byte is a separator";
  platform::SetSystemCodePage(previous);
}

TEST(EntryPathTest, EnsureFolderPathCreatesEveryLevelBelowTheRoot) {
  TempFolder folder;
  const std::string root = folder / "root/";
  ASSERT_TRUE(platform::CreateFolder(root));
  // Both separator kinds split levels, so one call makes one, one/two and one/two/three.
  EnsureFolderPath(root, "one/two\\three");
  EXPECT_TRUE(platform::IsFolder(root + "one/two/three"));
  // Asking again for a path that already exists, with a trailing separator or as a prefix of it,
  // makes no extra or duplicate folder.
  EnsureFolderPath(root, "one/two/three/");
  EnsureFolderPath(root, "one");
  EXPECT_EQ(zip_test::FolderNames(root), (std::vector<std::string>{"one"}));
  EXPECT_EQ(zip_test::FolderNames(root + "one/two/"), (std::vector<std::string>{"three"}));

  // None of these may make anything, whether below the root, beside it in the temporary folder or
  // at the file system root.
  for (const char* unsafe : {"../up", "deep/../../up", "/abs-folder", "\\abs-folder", "C:up"}) {
    SCOPED_TRACE(unsafe);
    EnsureFolderPath(root, unsafe);
  }
  EXPECT_EQ(zip_test::FolderNames(root), (std::vector<std::string>{"one"}));
  EXPECT_EQ(zip_test::FolderNames(folder.path()), (std::vector<std::string>{"root"}));
  EXPECT_FALSE(platform::PathExists("/abs-folder"));
}

}  // namespace
}  // namespace support
