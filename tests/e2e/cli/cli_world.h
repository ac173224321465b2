#pragma once

// A demo world made by vestra-demo-world in a temporary folder, served by a real vestra-server on
// loopback, and vestra-cli pointed at both.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "cli_process.h"
#include "support/temp_folder.h"

namespace cli_testing {

// What the engine reports when no swap is in force; unlike a real report, no line feed follows.
inline constexpr const char* kNothingAppliedReport =
    "[{\"ClothId\":\"9999\",\"FormClothName\":\"\",\"Gender\":\"\",\"Race\":\"\",\"ToClothName\":"
    "\"\"}]";

inline constexpr const char* kApplyDoneText = "模型生成完成,欢迎进入游戏体验!";
inline constexpr const char* kRestoreDoneText = "模型还原完成,欢迎进入游戏体验!";
inline constexpr const char* kGameRunningText =
    "游戏正在运行中,请退出游戏后,再尝试生成模型,避免服装模式错误．";
inline constexpr const char* kBadGamePathText = "游戏路径不正常,请重新设置路径";

// Relative path -> bytes of every file below a folder.
using FolderSnapshot = std::map<std::string, std::string>;

inline FolderSnapshot SnapshotOf(const std::string& folder) {
  FolderSnapshot snapshot;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) {
      snapshot[std::filesystem::relative(entry.path(), folder).string()] =
          testing_support::ReadBytes(entry.path().string());
    }
  }
  return snapshot;
}

class CliWorldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const CliRun made =
        RunProcess({VESTRA_DEMO_WORLD_PROGRAM, "--files", "60", world_}, SanitizerEnvironment());
    ASSERT_EQ(made.exitCode, 0) << made.err;
    ASSERT_TRUE(server_.Start({VESTRA_SERVER_PROGRAM, "--root", world_ + "server", "--port", "0"},
                              folder_ / "server.log"));
    const auto port = server_.ReadLine(10000);
    ASSERT_TRUE(port.has_value()) << testing_support::ReadBytes(folder_ / "server.log");
    base_ = "http://127.0.0.1:" + *port + "/";
    // The pack index is what the start-up update leaves in the program folder.
    testing_support::WriteBytes(home() + "PACKHASH",
                                testing_support::ReadBytes(world_ + "server/PACKHASH"));
    gameBefore_ = SnapshotOf(gameFolder());
  }

  // The run's environment: no X display, so that a game window another test opens cannot make
  // the program refuse; the leak checker's list of the libraries' own caches.
  static EnvironmentChanges SanitizerEnvironment() {
    EnvironmentChanges changes{{"DISPLAY", std::nullopt}};
    if (const char* source = std::getenv("VESTRA_SOURCE_DIR")) {
      changes["LSAN_OPTIONS"] =
          std::string("suppressions=") + source + "/tests/lsan.supp:print_suppressions=0";
    }
    return changes;
  }

  // The options that point the program at this world.
  std::vector<std::string> WorldOptions() const {
    return {"--home",          home(), "--game",          launcher(),
            "--download-base", base_,  "--fallback-base", base_ + "fallback-packs/"};
  }

  // vestra-cli with the world's options followed by arguments.
  CliRun Cli(const std::vector<std::string>& arguments, const std::string& stdinText = "",
             EnvironmentChanges changes = {}) const {
    return CliBare(Concat(WorldOptions(), arguments), stdinText, std::move(changes));
  }

  // vestra-cli with exactly these arguments.
  static CliRun CliBare(const std::vector<std::string>& arguments,
                        const std::string& stdinText = "", EnvironmentChanges changes = {}) {
    EnvironmentChanges environment = SanitizerEnvironment();
    for (auto& [name, value] : changes) {
      environment[name] = value;
    }
    return RunProcess(Concat({VESTRA_CLI_PROGRAM}, arguments), environment, stdinText);
  }

  static std::vector<std::string> Concat(std::vector<std::string> first,
                                         const std::vector<std::string>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
  }

  std::string home() const { return world_ + "home/"; }
  std::string world() const { return world_; }
  std::string gameFolder() const { return world_ + "game/"; }
  std::string launcher() const { return world_ + "game/tcls/launcher.exe"; }
  std::string cooked() const { return world_ + "game/contents/Local/TENCENT/CHINESES/CookedPC/"; }
  std::string request() const { return world_ + "request.json"; }
  const std::string& base() const { return base_; }
  const FolderSnapshot& gameBefore() const { return gameBefore_; }
  std::string scratch(const std::string& name) const { return folder_ / name; }

 private:
  testing_support::TempFolder folder_;
  std::string world_ = folder_ / "world/";
  Peer server_;
  std::string base_;
  FolderSnapshot gameBefore_;
};

}  // namespace cli_testing
