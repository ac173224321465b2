// The game as Linux players run it: a Win32 client under real Wine, its launcher started through
// wine, and its install folder written into the prefix's registry by Wine's own "reg".
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/code_page.h"
#include "platform/game_window.h"
#include "platform/process.h"
#include "platform/process_posix.h"
#include "platform/registry.h"
#include "platform/wine_prefix_posix.h"
#include "platform/wine_windows_posix.h"
#include "support/child_process.h"
#include "support/temp_folder.h"

namespace {

using testing_support::ChildProcess;
using testing_support::TempFolder;

constexpr uint32_t kWineTimeoutMilliseconds = 180000;

std::string TestArea() {
  const char* configured = std::getenv("VESTRA_TEST_TMP");
  return configured != nullptr && *configured != '\0' ? configured : "/tmp/vestra-test";
}

std::string HexUtf8(std::string_view utf8) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0xF];
  }
  return hex;
}

std::string GameTitle() {
  std::string title;
  platform::ConvertCodePage(platform::kCodePageUtf8, platform::kCodePageAnsi,
                            platform::kGameWindowTitleUtf8, title);
  return title;
}

// Runs a Wine command in the prefix to its end; its exit code.
int RunInPrefix(const std::string& prefix, const std::vector<std::string>& arguments) {
  return platform::posix::RunProgramToEnd(
      arguments, {{"WINEPREFIX", prefix}, {"WINEDEBUG", "-all"}, {"LC_ALL", "C.UTF-8"}},
      kWineTimeoutMilliseconds);
}

template <typename Condition>
bool WaitFor(Condition condition, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return true;
}

// One prefix per build, its server kept running for the whole suite, so that "no game" is asked
// of a live prefix and never answered merely because no server runs.
class WineGameTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    prefix_ = TestArea() + "/wine-prefix";
    std::filesystem::create_directories(prefix_);
    setenv("WINEPREFIX", prefix_.c_str(), 1);
    setenv("WINEDEBUG", "-all", 1);
    setenv("VESTRA_WINE_HELPER", VESTRA_WINE_HELPER_PROGRAM, 1);
    serverStarted_ = RunInPrefix(prefix_, {"wineserver", "--persistent"}) == 0;
  }

  static void TearDownTestSuite() { RunInPrefix(prefix_, {"wineserver", "--kill"}); }

  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
      GTEST_SKIP() << "no X display for the Win32 game window";
    }
    display_ = display;
    ASSERT_TRUE(serverStarted_) << "wineserver did not start for " << prefix_;
    ASSERT_TRUE(platform::posix::IsWineServerRunning(prefix_));
  }

  // The display stays with the Win32 game only: with none in the test process, the running-game
  // check cannot see the native fake game of another test, so only the prefix can answer.
  void TearDown() override {
    if (!display_.empty()) {
      setenv("DISPLAY", display_.c_str(), 1);
    }
  }

  // Starts a copy of the Win32 fake game (own folder, so its "quit" file is its own) under Wine
  // and waits until its window is shown.
  void StartGame(ChildProcess& game, const TempFolder& folder, const std::string& titleUtf8 = "") {
    const std::string program = folder / "game.exe";
    std::filesystem::copy_file(VESTRA_FAKE_GAME_WIN32, program);
    std::vector<std::string> arguments{VESTRA_WINE_PROGRAM, program};
    if (!titleUtf8.empty()) {
      arguments.push_back(HexUtf8(titleUtf8));
    }
    ASSERT_TRUE(
        game.Start(arguments, "/dev/null",
                   {{"WINEPREFIX", prefix_}, {"WINEDEBUG", "-all"}, {"DISPLAY", display_}}));
    // A Windows console writes its line ends as CRLF.
    const auto line = game.ReadLine(120000);
    ASSERT_TRUE(line.has_value() && line->rfind("ready", 0) == 0)
        << "the Win32 fake game did not show its window";
    unsetenv("DISPLAY");
  }

  static void EndGame(ChildProcess& game, const TempFolder& folder) {
    testing_support::WriteBytes(folder / "quit", "");
    EXPECT_EQ(game.Wait(), 0);
  }

  static inline std::string prefix_;
  static inline bool serverStarted_ = false;
  std::string display_;
};

TEST_F(WineGameTest, Win32GameUnderWineIsRunningUntilItExits) {
  TempFolder folder;
  ChildProcess game;
  StartGame(game, folder);
  EXPECT_TRUE(platform::IsGameRunning());
  // X11 alone cannot tell: Wine names the window's WM_CLASS after the process.
  EXPECT_EQ(platform::FindWindow(platform::kGameWindowClass, GameTitle()), 0u);

  EndGame(game, folder);
  ASSERT_TRUE(platform::posix::IsWineServerRunning(prefix_));
  EXPECT_FALSE(platform::posix::WinePrefixHasWindow(platform::kGameWindowClass, GameTitle()));
  EXPECT_FALSE(platform::IsGameRunning());
}

TEST_F(WineGameTest, SameClassWithAnotherTitleIsNotTheGame) {
  TempFolder folder;
  ChildProcess game;
  StartGame(game, folder, "剑灵 测试服");
  std::string otherTitle;
  platform::ConvertCodePage(platform::kCodePageUtf8, platform::kCodePageAnsi, "剑灵 测试服",
                            otherTitle);
  EXPECT_TRUE(platform::posix::WinePrefixHasWindow(platform::kGameWindowClass, otherTitle));
  EXPECT_FALSE(platform::IsGameRunning());
  EndGame(game, folder);
}

TEST_F(WineGameTest, PrefixWithoutServerIsNotAskedAndNotCreated) {
  TempFolder folder;
  const std::string emptyPrefix = folder / "prefix";
  std::filesystem::create_directories(emptyPrefix);
  // The shared prefix shows what a running server looks like to the same check.
  EXPECT_TRUE(platform::posix::IsWineServerRunning(prefix_));
  setenv("WINEPREFIX", emptyPrefix.c_str(), 1);
  EXPECT_FALSE(platform::posix::IsWineServerRunning(emptyPrefix));
  EXPECT_FALSE(platform::posix::WinePrefixHasWindow(platform::kGameWindowClass, GameTitle()));
  setenv("WINEPREFIX", prefix_.c_str(), 1);
  // Running wine there would have filled the folder with a new prefix.
  EXPECT_TRUE(std::filesystem::is_empty(emptyPrefix));
}

TEST_F(WineGameTest, StartGameRunsTheWin32LauncherThroughWine) {
  TempFolder folder;
  const std::string launcher = folder / "剑灵/tcls/launcher.exe";
  std::filesystem::create_directories(folder / "剑灵/tcls");
  std::filesystem::copy_file(VESTRA_FAKE_LAUNCHER_WIN32, launcher);
  ASSERT_TRUE(platform::StartDetachedProgram(launcher, ""));
  const std::string marker = folder / "剑灵/tcls/launched";
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(marker); }, std::chrono::seconds(120)))
      << "the launcher did not run";
  // Two lines: the command line and the working folder.
  ASSERT_TRUE(WaitFor(
      [&] {
        const std::string text = testing_support::ReadBytes(marker);
        return std::count(text.begin(), text.end(), '\n') == 2;
      },
      std::chrono::seconds(10)));
  const std::string content = testing_support::ReadBytes(marker);
  const std::string commandLine = content.substr(0, content.find('\n'));
  const std::string workingFolder =
      content.substr(commandLine.size() + 1, content.size() - commandLine.size() - 2);
  EXPECT_NE(commandLine.find("launcher.exe"), std::string::npos) << commandLine;
  // Started with an empty argument text, in its own folder.
  EXPECT_EQ(commandLine.substr(commandLine.find("launcher.exe") + 12).find_first_not_of(" \""),
            std::string::npos)
      << commandLine;
  EXPECT_NE(workingFolder.find("\\剑灵\\tcls"), std::string::npos) << workingFolder;
}

TEST_F(WineGameTest, MissingProgramIsNotStarted) {
  TempFolder folder;
  EXPECT_FALSE(platform::StartDetachedProgram(folder / "tcls/launcher.exe", ""));
}

TEST(WineRegistryTest, InstallFolderWrittenByWineRegIsFoundThroughDosdevices) {
  TempFolder folder;
  const std::string prefix = folder / "prefix";
  ASSERT_EQ(
      RunInPrefix(prefix, {"wine", "reg", "add", "HKCU\\Software\\Tencent\\BNS", "/v", "setup",
                           "/t", "REG_SZ", "/d", "C:\\游戏\\剑灵\\tcls\\launcher.exe", "/f"}),
      0);
  // The server writes user.reg when it ends.
  ASSERT_EQ(RunInPrefix(prefix, {"wineserver", "--wait"}), 0);

  const char* saved = std::getenv("WINEPREFIX");
  const std::string savedPrefix = saved != nullptr ? saved : "";
  setenv("WINEPREFIX", prefix.c_str(), 1);
  std::string value;
  const bool found = platform::ReadCurrentUserString("Software\\Tencent\\BNS", "setup", value);
  std::string missing;
  const bool foundMissing =
      platform::ReadCurrentUserString("Software\\Tencent\\BNS", "nope", missing);
  if (savedPrefix.empty()) {
    unsetenv("WINEPREFIX");
  } else {
    setenv("WINEPREFIX", savedPrefix.c_str(), 1);
  }
  ASSERT_TRUE(found);
  EXPECT_EQ(value, std::filesystem::canonical(prefix + "/drive_c").string() +
                       "/游戏/剑灵/tcls/launcher.exe");
  EXPECT_FALSE(foundMissing);
}

}  // namespace
