// POSIX only (not built for Windows): these tests read a Wine prefix (its user.reg and dosdevices
// links) from Linux; on Windows the game location comes from the registry itself.
#include "settings/game_location.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "settings/app_settings.h"
#include "settings/process_values.h"
#include "support/environment_posix_names.h"
#include "support/temp_folder.h"

namespace settings {
namespace {

using testing_support::TempFolder;
using testing_support::WriteBytes;

// Sets an environment variable for the life of the object.
class ScopedEnvironment {
 public:
  // Remembers any current value before changing it, so the destructor can restore it or unset a
  // variable that did not exist; a null value unsets the variable.
  ScopedEnvironment(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) {
      old_ = old;
    }
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnvironment() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  // Not owned, so the name text must outlive the object; the tests pass string literals.
  const char* name_;
  std::optional<std::string> old_;
};

// A Wine prefix the way Wine lays it out: user.reg and a dosdevices/c: link to drive_c.
class WinePrefix {
 public:
  // root_ must end in a separator, because parts are appended without one. The dosdevices/c: link
  // is relative, so it resolves inside the prefix wherever the prefix lives.
  explicit WinePrefix(const std::string& root) : root_(root) {
    std::filesystem::create_directories(root_ + "drive_c");
    std::filesystem::create_directories(root_ + "dosdevices");
    std::filesystem::create_directory_symlink("../drive_c", root_ + "dosdevices/c:");
  }
  // Prepends the registry file header lines, then appends the body as given.
  void WriteUserReg(const std::string& body) const {
    WriteBytes(root_ + "user.reg",
               "WINE REGISTRY Version 2\n;; All keys relative to \\\\User\\\\S-1-5-21-0\n\n"
               "#arch=win64\n\n" +
                   body);
  }
  // The Unix path of a file below drive_c, created with some bytes.
  std::string AddDriveCFile(const std::string& relative) const {
    WriteBytes(root_ + "drive_c/" + relative, "launcher");
    // canonical resolves links, matching the form the tests expect back from the registry reader.
    return std::filesystem::canonical(root_ + "drive_c/" + relative).string();
  }
  const std::string& root() const { return root_; }

 private:
  std::string root_;
};

// Section header for the key the tests read, with backslashes doubled as the registry file escapes
// them; each body is appended after it.
constexpr const char* kGameKey =
    "[Software\\\\Tencent\\\\BNS] 1700000000\n"
    "#time=1da0000000000000\n";

class GameLocationTest : public ::testing::Test {
 protected:
  // Members are built in declaration order: folder_ first, then the prefix inside it, then
  // WINEPREFIX pointing at that prefix for the whole test.
  GameLocationTest()
      : prefix_(folder_ / "prefix/"), environment_("WINEPREFIX", prefix_.root().c_str()) {}

  void SetUp() override {
    // These globals are process-wide, so they are saved here and restored in TearDown.
    saved_ = {g_strConfigPath, g_strHostConfigPath, g_strGamePath, g_bHostedLaunch};
    g_strConfigPath = folder_ / "program/Config.ini";
    g_strHostConfigPath = folder_ / "Config.ini";
    g_bHostedLaunch = false;
  }
  void TearDown() override {
    g_strConfigPath = saved_.configPath;
    g_strHostConfigPath = saved_.hostConfigPath;
    g_strGamePath = saved_.gamePath;
    g_bHostedLaunch = saved_.hosted;
  }

  struct Saved {
    std::string configPath;
    std::string hostConfigPath;
    std::string gamePath;
    bool hosted = false;
  };

  TempFolder folder_;
  WinePrefix prefix_;
  ScopedEnvironment environment_;
  Saved saved_;
};

// The stored drive path is mapped through the dosdevices link to the file under drive_c. Key and
// value names match regardless of case, and the other value ahead of setup is passed over.
TEST_F(GameLocationTest, RegistryDrivePathIsMappedThroughDosdevices) {
  const std::string launcher = prefix_.AddDriveCFile("Games/BNS/tcls/launcher.exe");
  prefix_.WriteUserReg(std::string(kGameKey) +
                       "\"other\"=\"x\"\n"
                       "\"setup\"=\"C:\\\\Games\\\\BNS\\\\tcls\\\\launcher.exe\"\n");
  EXPECT_EQ(ReadRegistryString("Software\\Tencent\\BNS", "setup"), launcher);
  EXPECT_EQ(ReadRegistryString("SOFTWARE\\tencent\\bns", "SETUP"), launcher);
  EXPECT_EQ(FindGamePathInRegistry(), launcher);
}

TEST_F(GameLocationTest, EscapedNonAsciiNamesAreDecoded) {
  const std::string launcher =
      prefix_.AddDriveCFile("\xE6\xB8\xB8\xE6\x88\x8F/tcls/launcher.exe");  // 游戏
  prefix_.WriteUserReg(std::string(kGameKey) +
                       "\"setup\"=\"C:\\\\\\x6e38\\x620f\\\\tcls\\\\launcher.exe\"\n");
  EXPECT_EQ(FindGamePathInRegistry(), launcher);
}

// Only a plain string value in the exact key reads back. A key without setup, a missing key, a
// dword and a 256-character string all give empty text, while 255 characters still fit. A str(2)
// value comes back as stored, without expanding its variable, and a subkey's value belongs only to
// the subkey.
TEST_F(GameLocationTest, RegistryValuesThatAreNotThereOrNotUsableGiveEmptyText) {
  prefix_.WriteUserReg(std::string(kGameKey) +
                       "\"dword\"=dword:00000001\n"
                       "\"fits\"=\"" +
                       std::string(255, 'x') +
                       "\"\n"
                       "\"toolong\"=\"" +
                       std::string(256, 'x') +
                       "\"\n"
                       "\"expand\"=str(2):\"%ProgramFiles%\"\n"
                       "\n[Software\\\\Tencent\\\\BNS\\\\Sub] 1700000000\n"
                       "\"setup\"=\"sub\"\n");
  const struct {
    const char* key;
    const char* value;
    std::string expected;
  } cases[] = {
      {"Software\\Tencent\\BNS", "setup", ""},
      {"Software\\Tencent\\Missing", "setup", ""},
      {"Software\\Tencent\\BNS", "dword", ""},
      {"Software\\Tencent\\BNS", "fits", std::string(255, 'x')},
      {"Software\\Tencent\\BNS", "toolong", ""},
      {"Software\\Tencent\\BNS", "expand", "%ProgramFiles%"},
      {"Software\\Tencent\\BNS\\Sub", "setup", "sub"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.value);
    EXPECT_EQ(ReadRegistryString(c.key, c.value), c.expected);
  }
}

TEST_F(GameLocationTest, RegistryPathThatDoesNotExistGivesNoGamePath) {
  prefix_.WriteUserReg(std::string(kGameKey) +
                       "\"setup\"=\"C:\\\\Nowhere\\\\tcls\\\\launcher.exe\"\n");
  // The registry read still maps the path into drive_c. Only FindGamePathInRegistry and
  // LoadGamePath reject it, because no file is there.
  EXPECT_EQ(ReadRegistryString("Software\\Tencent\\BNS", "setup"),
            std::filesystem::canonical(prefix_.root() + "drive_c").string() +
                "/Nowhere/tcls/launcher.exe");
  EXPECT_EQ(FindGamePathInRegistry(), "");
  LoadGamePath();
  EXPECT_EQ(g_strGamePath, "");
}

TEST_F(GameLocationTest, MissingPrefixFileGivesEmptyText) {
  // No WriteUserReg call was made, so the prefix has no user.reg.
  EXPECT_EQ(ReadRegistryString("Software\\Tencent\\BNS", "setup"), "");
}

// With WINEPREFIX unset, the reader looks in .wine under HOME. The local guards are undone in
// reverse order before the fixture's own guard restores WINEPREFIX.
TEST_F(GameLocationTest, HomeWinePrefixIsUsedWhenWineprefixIsUnset) {
  const WinePrefix homePrefix(folder_ / "home/.wine/");
  homePrefix.WriteUserReg(std::string(kGameKey) + "\"setup\"=\"from home\"\n");
  const ScopedEnvironment home("HOME", (folder_ / "home").c_str());
  const ScopedEnvironment noPrefix("WINEPREFIX", nullptr);
  EXPECT_EQ(ReadRegistryString("Software\\Tencent\\BNS", "setup"), "from home");
}

// A setting, even an empty one or one naming a missing file, is used as written; only an absent
// key falls back to the registry. A hosted launch reads only the host file, ignoring the program's
// own, and falls back to the registry when the host file is missing.
TEST_F(GameLocationTest, LoadGamePathPrefersTheSettingAndFallsBackToTheRegistry) {
  const std::string launcher = prefix_.AddDriveCFile("BNS/tcls/Launcher.exe");
  prefix_.WriteUserReg(std::string(kGameKey) + "\"setup\"=\"C:\\\\BNS\\\\tcls\\\\Launcher.exe\"\n");
  const struct {
    const char* name;
    bool hosted;
    std::string ownConfig;
    std::string hostConfig;
    std::string expected;
  } cases[] = {
      {"no setting: registry text as stored", false, "", "", launcher},
      {"absent key: registry", false, "[profile]\r\nCloseToExit=TRUE\r\n", "", launcher},
      {"empty value wins over registry", false, "[profile]\r\nGamePath=\r\n", "", ""},
      {"setting taken unchanged", false, "[profile]\r\nGamePath=/no/such/tcls/launcher.exe\r\n", "",
       "/no/such/tcls/launcher.exe"},
      {"hosted reads the host file", true, "[profile]\r\nGamePath=/own\r\n",
       "[profile]\r\nGamePath=/host\r\n", "/host"},
      {"hosted without host file: registry", true, "[profile]\r\nGamePath=/own\r\n", "", launcher},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts without either file, so nothing carries over from the previous case.
    std::filesystem::remove(g_strConfigPath);
    std::filesystem::remove(g_strHostConfigPath);
    if (!c.ownConfig.empty()) WriteBytes(g_strConfigPath, c.ownConfig);
    if (!c.hostConfig.empty()) WriteBytes(g_strHostConfigPath, c.hostConfig);
    g_bHostedLaunch = c.hosted;
    // The stale value shows that LoadGamePath overwrites the global in every case here.
    g_strGamePath = "stale";
    LoadGamePath();
    EXPECT_EQ(g_strGamePath, c.expected);
  }
}

}  // namespace
}  // namespace settings
