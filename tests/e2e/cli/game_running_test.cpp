#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "cli_world.h"

namespace {

using cli_testing::CliRun;
using cli_testing::CliWorldTest;
using cli_testing::Peer;
using cli_testing::SnapshotOf;

class CliGameRunningTest : public CliWorldTest {
 protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
      GTEST_SKIP() << "no X display";
    }
    display_ = display;
    CliWorldTest::SetUp();
  }

  // vestra-cli on the test's display, where the fake game's window is.
  CliRun CliOnDisplay(const std::vector<std::string>& arguments) const {
    return Cli(arguments, "", {{"DISPLAY", display_}});
  }

  std::string display_;
};

TEST_F(CliGameRunningTest, SwapsAreRefusedWhileTheGameClientRuns) {
  // Runs away from the display cannot see a game window that another test may have open.
  ASSERT_EQ(Cli({"apply", request()}).exitCode, 0);
  const auto applied = SnapshotOf(gameFolder());

  Peer game;
  ASSERT_TRUE(game.Start({VESTRA_FAKE_GAME_PROGRAM}, scratch("fake_game.log")));
  ASSERT_TRUE(game.ReadLine(10000).has_value()) << "the fake game opened no window";

  for (const char* command : {"apply", "restore"}) {
    SCOPED_TRACE(command);
    std::vector<std::string> arguments = {command};
    if (std::string(command) == "apply") {
      arguments.push_back(request());
    }
    const CliRun run = CliOnDisplay(arguments);
    EXPECT_EQ(run.exitCode, 3) << run.err;
    EXPECT_NE(run.err.find(cli_testing::kGameRunningText), std::string::npos) << run.err;
    EXPECT_TRUE(SnapshotOf(gameFolder()) == applied);
  }
  // The report is still given while the game runs.
  const CliRun status = CliOnDisplay({"status"});
  EXPECT_EQ(status.exitCode, 0);
  EXPECT_NE(status.out.find("\"ClothId\":\"101\""), std::string::npos);

  game.Stop();
  const CliRun restore = Cli({"restore"});
  EXPECT_EQ(restore.exitCode, 0) << restore.err;
  EXPECT_TRUE(SnapshotOf(gameFolder()) == gameBefore());
}

}  // namespace
