/*
 * Tests the path helpers: case-blind resolution of written paths on POSIX, the folder of the
 * running executable and the VESTRA_HOME variable that replaces it, and the conversion of GBK
 * paths to and from the system's encoding. ProgramFolder saves VESTRA_HOME and clears it for each
 * test, then restores the exact earlier state. GbkPaths builds on it: it runs the base SetUp first
 * and then switches the process-wide code page to GBK, and its TearDown undoes the two steps in
 * the opposite order.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/code_page.h"
#include "platform/files.h"
#include "support/environment_posix_names.h"
#include "support/temp_folder.h"
#include "support/windows_skips.h"

namespace {

using testing_support::TempFolder;
using testing_support::WriteBytes;

// The separators a program file name may use here.
#if defined(_WIN32)
constexpr const char* kSeparators = "\\/";
#else
// Used with find_last_of, so the program folder keeps its trailing separator.
constexpr const char* kSeparators = "/";
#endif

constexpr const char* kCaseIsTheFileSystems =
    "the file system itself ignores case there; paths are handed through as written";
constexpr const char* kCodePagePathsAreTheSystems =
    "the system takes paths in its code page itself there";

// Turns every '/' into '\\', including those of the temporary root, so the whole path, root
// included, must also parse with backslashes.
std::string WithBackslashes(std::string path) {
  for (char& c : path) {
    if (c == '/') {
      c = '\\';
    }
  }
  return path;
}

TEST(ToNativePath, ResolvesComponentsIgnoringAsciiCaseWithBothSeparators) {
  SKIP_ON_WINDOWS(kCaseIsTheFileSystems);
  TempFolder root;
  WriteBytes(root / "Game/Contents/Local/CookedPC/file.UPK", "x");
  WriteBytes(root / "Data/readme.txt", "lower");
  // Two files whose names differ only in case, to show that an exact match is preferred.
  WriteBytes(root / "Data/README.txt", "upper");
  WriteBytes(root / "Data/\xC3\x84.txt", "umlaut");
  struct Case {
    const char* input;
    const char* expected;
  };
  // Each case resolves one component at a time and checks that separators come out as '/', doubled
  // separators stay doubled, "." and ".." are kept rather than collapsed, and a trailing separator
  // is kept.
  const Case cases[] = {
      {"Game/Contents/Local/CookedPC/file.UPK", "Game/Contents/Local/CookedPC/file.UPK"},
      {"game\\contents\\local\\cookedpc\\file.upk", "Game/Contents/Local/CookedPC/file.UPK"},
      {"GAME/Contents\\LOCAL/cookedPC\\FILE.upk", "Game/Contents/Local/CookedPC/file.UPK"},
      {"game\\contents\\", "Game/Contents/"},
      {"game\\\\contents", "Game//Contents"},
      {"game/./contents/../CONTENTS", "Game/./Contents/../Contents"},
      // Below a missing component nothing can be found; the rest stays as written.
      {"game/contents/Missing/FILE.UPK", "Game/Contents/Missing/FILE.UPK"},
      {"game/contents/local/cookedpc/new.upk", "Game/Contents/Local/CookedPC/new.upk"},
      // The exact name wins over a name that differs in case.
      {"data/readme.txt", "Data/readme.txt"},
      {"data/README.txt", "Data/README.txt"},
      // Only ASCII letters fold: "ä" is not "Ä".
      {"data/\xC3\xA4.txt", "Data/\xC3\xA4.txt"},
      {"data/\xC3\x84.TXT", "Data/\xC3\x84.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(platform::ToNativePath(root / c.input), root / c.expected);
    // Every case is run twice, once as written and once with only backslashes.
    EXPECT_EQ(platform::ToNativePath(WithBackslashes(root / c.input)), root / c.expected);
  }
  EXPECT_EQ(platform::ToNativePath(""), "");
}

TEST(ToNativePath, ResolvesRelativePathsAgainstTheCurrentFolder) {
  SKIP_ON_WINDOWS(kCaseIsTheFileSystems);
  TempFolder root;
  WriteBytes(root / "Sub/Inner.txt", "x");
  const std::string saved = std::filesystem::current_path().string();
  std::filesystem::current_path(root.path());
  // The answer stays relative: only the components are respelled, and no folder is put in front of
  // them.
  const std::string resolved = platform::ToNativePath("sub\\inner.TXT");
  // The current folder belongs to the whole process, so it is put back before anything is checked.
  std::filesystem::current_path(saved);
  EXPECT_EQ(resolved, "Sub/Inner.txt");
}

class ProgramFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // The value is copied because the setenv and unsetenv calls that follow may overwrite the
    // memory getenv returned.
    const char* home = std::getenv("VESTRA_HOME");
    if (home != nullptr) {
      savedHome_ = home;
    }
    unsetenv("VESTRA_HOME");
  }
  void TearDown() override {
    if (savedHome_) {
      setenv("VESTRA_HOME", savedHome_->c_str(), 1);
    } else {
      unsetenv("VESTRA_HOME");
    }
  }

 private:
  // nullopt means the variable was not set, which differs from being set to an empty string.
  std::optional<std::string> savedHome_;
};

TEST_F(ProgramFolder, IsTheFolderOfTheRunningExecutable) {
  const std::string program = platform::GetProgramFileName();
  ASSERT_FALSE(program.empty());
  EXPECT_EQ(std::filesystem::path(program).stem(), "platform_paths");
  EXPECT_TRUE(std::filesystem::is_regular_file(program));
  const std::string folder = platform::GetProgramFolder();
  // The folder is the program name cut just after its last separator: "/a/b/platform_paths" gives
  // "/a/b/".
  EXPECT_EQ(folder, program.substr(0, program.find_last_of(kSeparators) + 1));
}

TEST_F(ProgramFolder, VestraHomeTakesItsPlace) {
  const std::string current = std::filesystem::current_path().string();
  struct Case {
    const char* home;
    std::string expected;
  };
  const std::string program = platform::GetProgramFileName();
  // A trailing '/' is added once and never doubled, and a relative value is taken against the
  // current folder.
  const Case cases[] = {
      {"/opt/vestra", "/opt/vestra/"},
      {"/opt/vestra/", "/opt/vestra/"},
      {"portable/home", current + "/portable/home/"},
      // Set but empty counts as not set.
      {"", program.substr(0, program.find_last_of(kSeparators) + 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.home);
    // Overwriting replaces the value the case before set.
    setenv("VESTRA_HOME", c.home, 1);
    // Windows writes the folder with its drive and backslashes.
    EXPECT_EQ(std::filesystem::path(platform::GetProgramFolder()),
              std::filesystem::absolute(c.expected));
  }
}

// The system code page of the target machine: paths arrive in GBK and the system wants UTF-8.
class GbkPaths : public ProgramFolder {
 protected:
  // When GBK cannot be converted the test is skipped; TearDown still runs and resets the code
  // page.
  void SetUp() override {
    ProgramFolder::SetUp();
    if (!platform::IsCodePageSupported(platform::kCodePageGbk)) {
      GTEST_SKIP() << "no GBK converter on this system";
    }
    platform::SetSystemCodePage(platform::kCodePageGbk);
  }
  void TearDown() override {
    // Resets to UTF-8, not to the code page that was set before.
    platform::SetSystemCodePage(platform::kCodePageUtf8);
    ProgramFolder::TearDown();
  }

  // "剑灵乗": the last character's trail byte in GBK is 0x5C, the code of "\".
  static constexpr const char* kNameUtf8 = "\xE5\x89\x91\xE7\x81\xB5\xE4\xB9\x97";
  static constexpr const char* kNameGbk = "\xBD\xA3\xC1\xE9\x81\x5C";
};

TEST_F(GbkPaths, NamesAreConvertedOnTheWayInAndOut) {
  SKIP_ON_WINDOWS(kCodePagePathsAreTheSystems);
  TempFolder root;
  WriteBytes(root / (std::string(kNameUtf8) + "/Data/File.txt"), "x");

  // A GBK path with backslashes and the wrong case comes back in the encoding the file system
  // holds.
  EXPECT_EQ(platform::ToNativePath(root / (std::string(kNameGbk) + "\\data\\FILE.TXT")),
            root / (std::string(kNameUtf8) + "/Data/File.txt"));

  // CreateFolder and IsFolder both take the GBK spelling of the path.
  const std::string created = root / (std::string(kNameGbk) + "\\New");
  ASSERT_TRUE(platform::CreateFolder(created));
  EXPECT_TRUE(std::filesystem::is_directory(root / (std::string(kNameUtf8) + "/New")));
  EXPECT_TRUE(platform::IsFolder(created));

  platform::FolderSearch search;
  platform::FoundEntry entry;
  // The literal is split so that no trigraph can form. One entry answers to three '?', which shows
  // that a '?' matches one character and not one byte.
  ASSERT_TRUE(search.First(root / "?"
                                  "?"
                                  "?",
                           entry));
  // Names found by the search are given back in GBK.
  EXPECT_EQ(entry.name, kNameGbk);
  EXPECT_NE(entry.attributes & platform::kAttributeDirectory, 0U);

  const std::string saved = std::filesystem::current_path().string();
  // SetCurrentFolder takes GBK and GetCurrentFolder returns GBK; the real current folder is put
  // back before the check.
  ASSERT_TRUE(platform::SetCurrentFolder(root / kNameGbk));
  const std::string current = platform::GetCurrentFolder();
  std::filesystem::current_path(saved);
  EXPECT_EQ(current, root / kNameGbk);

  // The variable holds UTF-8 bytes, and GetProgramFolder gives them back in GBK with a trailing
  // '/'.
  setenv("VESTRA_HOME", (root / kNameUtf8).c_str(), 1);
  EXPECT_EQ(platform::GetProgramFolder(), root / (std::string(kNameGbk) + "/"));
}

}  // namespace
