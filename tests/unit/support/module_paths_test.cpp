#include "support/module_paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "code_page_guard.h"
#include "support/environment_posix_names.h"

namespace {

struct PathCase {
  std::string path;
  std::string expected;
};

TEST(GetPathDirectory, CutsAfterTheLastSeparator) {
  const PathCase cases[] = {
      {"C:\\a\\b.txt", "C:\\a\\"},
      {"C:\\a\\", "C:\\a\\"},
      {"C:\\Games\\Tool\\app.exe", "C:\\Games\\Tool\\"},
      {"dir/sub/f.txt", "dir/sub/"},
      {"/tmp/x/", "/tmp/x/"},
      // A backslash wins over a later slash.
      {"C:\\a/b/c.txt", "C:\\"},
      {"name.txt", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(support::GetPathDirectory(c.path), c.expected);
  }
}

TEST(GetPathDirectory, DoubleByteTrailBytesAreNotSeparators) {
  CodePageGuard gbk(936);
  const PathCase cases[] = {
      // The folder name ends in a character whose second byte is 0x5C.
      {"D:\\games\\\x81\x5c", "D:\\games\\"},
      {"D:\\x\x81\x5c\\f.txt", "D:\\x\x81\x5c\\"},
      // No real backslash at all: the slash decides.
      {"dir/\x81\x5c.txt", "dir/"},
      {"\x81\x5c.txt", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(support::GetPathDirectory(c.path), c.expected);
  }
}

// Sets or clears VESTRA_HOME for one test.
class HomeOverride {
 public:
  explicit HomeOverride(const char* value) {
    if (const char* old = std::getenv("VESTRA_HOME")) {
      previous_ = old;
    }
    if (value != nullptr) {
      ::setenv("VESTRA_HOME", value, 1);
    } else {
      ::unsetenv("VESTRA_HOME");
    }
  }
  ~HomeOverride() {
    if (previous_) {
      ::setenv("VESTRA_HOME", previous_->c_str(), 1);
    } else {
      ::unsetenv("VESTRA_HOME");
    }
  }
  HomeOverride(const HomeOverride&) = delete;
  HomeOverride& operator=(const HomeOverride&) = delete;

 private:
  std::optional<std::string> previous_;
};

TEST(GetModuleDirectory, IsTheExecutablesFolderWithItsSeparator) {
  HomeOverride none(nullptr);
  const std::string folder = support::GetModuleDirectory();
  ASSERT_FALSE(folder.empty());
  EXPECT_TRUE(folder.back() == '/' || folder.back() == '\\');
  // The test program itself lies in that folder.
  const std::filesystem::path program =
      std::filesystem::absolute(::testing::internal::GetArgvs()[0]);
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(folder) / program.filename()))
      << folder << " lacks " << program;
}

TEST(GetModuleDirectory, FollowsTheHomeOverride) {
  HomeOverride home("/opt/vestra-home");
  // Windows writes the folder with its drive and backslashes.
  EXPECT_EQ(std::filesystem::path(support::GetModuleDirectory()),
            std::filesystem::absolute("/opt/vestra-home") / "");
}

}  // namespace
