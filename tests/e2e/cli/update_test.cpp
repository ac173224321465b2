/*
 * End-to-end tests of vestra-cli's update command against a served world. Each test first applies
 * the request, then usually copies revision 2 of one pack and its index over the served files, and
 * runs update. The tests check what the update does in several cases: when nothing is stale, when
 * the service is unreachable but earlier answers were stored, when the index cannot be fetched,
 * while the game runs, when the update is interrupted, and when it is killed after any file step.
 * The helpers read and write the shared world folders, so MoveServerToRevisionTwo must run before
 * any update that is expected to find revision 2.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "cli_world.h"
#include "support/net_peers.h"

namespace {

using cli_testing::CliRun;
using cli_testing::CliWorldTest;
using cli_testing::FolderSnapshot;
using cli_testing::Peer;
using cli_testing::SnapshotOf;

// The pack that revision 2 replaces; the same name is used under clothpacks, fallback-packs and
// the revision-2 folder.
constexpr const char* kRevisedPack = "renzu_nan_0101.zip";
// A loopback address on port 1, where the tests expect no listener, so every request to this
// service fails.
constexpr const char* kDeadService = "http://127.0.0.1:1/Interfaces/AloneToolVer.aspx";

class UpdateCommandTest : public CliWorldTest {
 protected:
  // The version service is reached at a fixed path below base().
  std::string ServiceUrl() const { return base() + "Interfaces/AloneToolVer.aspx"; }

  // The server now serves the second revision of the first pack and its index.
  void MoveServerToRevisionTwo() const {
    // Three files move together: the PACKHASH index and the pack in both download folders. Copying
    // only the pack would leave the index describing revision 1.
    for (const std::string& part :
         {std::string("PACKHASH"), "clothpacks/" + std::string(kRevisedPack),
          "fallback-packs/" + std::string(kRevisedPack)}) {
      // The copy overwrites existing files so it can run again after a test has put revision 1
      // back. This overload of copy_file throws on failure rather than returning a status.
      std::filesystem::copy_file(world() + "server-revision2/" + part, world() + "server/" + part,
                                 std::filesystem::copy_options::overwrite_existing);
    }
  }

  // Every entry of revision 2, unpacked by the program's own extraction.
  FolderSnapshot RevisionTwoEntries() const {
    const std::string folder = scratch("revision2/");
    // The expected entries come from the CLI's own unzip command run on the revision-2 pack, not
    // from a separate zip reader.
    const CliRun unzip =
        CliBare({"unzip", world() + "server-revision2/clothpacks/" + kRevisedPack, folder});
    // This is EXPECT rather than ASSERT because the function returns a value. A failed unzip
    // yields an empty snapshot, which GameHoldsRevisionTwo then reports as false.
    EXPECT_EQ(unzip.exitCode, 0) << unzip.err;
    return SnapshotOf(folder);
  }

  // Whether the game holds every entry of revision 2.
  bool GameHoldsRevisionTwo() const {
    const FolderSnapshot game = SnapshotOf(cooked());
    const FolderSnapshot entries = RevisionTwoEntries();
    // This is a subset check. Each revision-2 entry must exist in the cooked folder with identical
    // bytes, and other game files are ignored.
    for (const auto& [name, bytes] : entries) {
      const auto found = game.find(name);
      if (found == game.end() || found->second != bytes) {
        return false;
      }
    }
    // An empty entry list would pass the loop without checking anything, so it counts as not
    // holding revision 2.
    return !entries.empty();
  }
};

TEST_F(UpdateCommandTest, RefreshOfAPackInForceThenRestoreGivesTheOriginalGameBack) {
  ASSERT_EQ(Cli({"apply", request()}).exitCode, 0);
  // Nothing changed on the server yet: nothing to do, and that is success.
  const CliRun idle = Cli({"--service-url", ServiceUrl(), "update"});
  EXPECT_EQ(idle.exitCode, 0) << idle.err;
  // The update reports its count of stale packs on stderr. Zero stale packs still counts as
  // success.
  EXPECT_NE(idle.err.find("0 stale pack(s)"), std::string::npos) << idle.err;

  MoveServerToRevisionTwo();
  const CliRun update = Cli({"--service-url", ServiceUrl(), "update"});
  EXPECT_EQ(update.exitCode, 0) << update.err;
  EXPECT_NE(update.err.find("refreshed: renzu_nan_0101.zip"), std::string::npos) << update.err;
  // The update also prints its Chinese progress line for loading costume information.
  EXPECT_NE(update.err.find("正在加载服装信息"), std::string::npos) << update.err;
  EXPECT_TRUE(GameHoldsRevisionTwo());

  const CliRun restore = Cli({"restore"});
  EXPECT_EQ(restore.exitCode, 0) << restore.err;
  // The whole game folder must equal gameBefore(), so the restore has to undo the refreshed
  // revision-2 files as well as the original apply.
  EXPECT_TRUE(SnapshotOf(gameFolder()) == gameBefore());
}

TEST_F(UpdateCommandTest, WithoutTheServiceTheStoredAnswerIsUsed) {
  ASSERT_EQ(Cli({"apply", request()}).exitCode, 0);
  MoveServerToRevisionTwo();
  // The check stores the service's answers about revision 2's index; then the service is gone.
  ASSERT_EQ(Cli({"--service-url", ServiceUrl(), "check"}).exitCode, 0);
  // The service is unreachable, so the update can only succeed by using the answers that the
  // preceding check stored.
  const CliRun update = Cli({"--service-url", kDeadService, "update"});
  EXPECT_EQ(update.exitCode, 0) << update.err;
  EXPECT_NE(update.err.find("stored values"), std::string::npos) << update.err;
  EXPECT_TRUE(GameHoldsRevisionTwo());
}

TEST_F(UpdateCommandTest, AnIndexThatCannotBeFetchedFails) {
  ASSERT_EQ(Cli({"apply", request()}).exitCode, 0);
  // This snapshot is taken after the apply, so the final comparison proves the failed update
  // changed nothing.
  const FolderSnapshot applied = SnapshotOf(gameFolder());
  // Neither an answer nor a stored one: the index address is unknown.
  const CliRun update = Cli({"--service-url", kDeadService, "update"});
  EXPECT_EQ(update.exitCode, 1) << update.err;
  EXPECT_NE(update.err.find("could not be downloaded"), std::string::npos) << update.err;
  EXPECT_TRUE(SnapshotOf(gameFolder()) == applied);
}

TEST_F(UpdateCommandTest, WhileTheGameRunsTheRefreshWaitsForTheNextUpdate) {
  const char* display = std::getenv("DISPLAY");
  // An unset DISPLAY and an empty DISPLAY are treated alike, and the test is skipped in both
  // cases.
  if (display == nullptr || *display == '\0') {
    GTEST_SKIP() << "no X display for the fake game's window";
  }
  ASSERT_EQ(Cli({"apply", request()}).exitCode, 0);
  const FolderSnapshot applied = SnapshotOf(gameFolder());
  MoveServerToRevisionTwo();

  Peer game;
  ASSERT_TRUE(game.Start({VESTRA_FAKE_GAME_PROGRAM}, scratch("fake_game.log")));
  // The fake game's first output line is taken to mean its window is open. Without it, the
  // running-game check has nothing to find.
  ASSERT_TRUE(game.ReadLine(10000).has_value()) << "the fake game opened no window";
  const CliRun refused =
      Cli({"--service-url", ServiceUrl(), "update"}, "", {{"DISPLAY", std::string(display)}});
  EXPECT_EQ(refused.exitCode, 1) << refused.err;
  EXPECT_NE(refused.err.find("the game is running"), std::string::npos) << refused.err;
  EXPECT_TRUE(SnapshotOf(gameFolder()) == applied);

  // After the game stops, the same update succeeds, so a refused refresh is deferred rather than
  // lost.
  game.Stop();
  const CliRun update = Cli({"--service-url", ServiceUrl(), "update"});
  EXPECT_EQ(update.exitCode, 0) << update.err;
  EXPECT_TRUE(GameHoldsRevisionTwo());
}

TEST_F(UpdateCommandTest, CtrlCStopsTheRefreshAndLeavesTheGameAsItWas) {
  ASSERT_EQ(Cli({"apply", request()}).exitCode, 0);
  const FolderSnapshot applied = SnapshotOf(gameFolder());
  MoveServerToRevisionTwo();
  // The packs come from a server that trickles them out.
  net_testing::NginxPeer slow("limit_rate 2k;\n");
  ASSERT_TRUE(slow.started());
  // Only the pack is placed on the slow server. The index and the service answers still come from
  // ServiceUrl().
  std::filesystem::create_directories(slow.root() + "clothpacks");
  std::filesystem::copy_file(world() + "server/clothpacks/" + std::string(kRevisedPack),
                             slow.root() + "clothpacks/" + kRevisedPack);

  Peer cli;
  // The CLI is started as a Peer rather than through Cli so that the test can interrupt it while
  // it runs. --download-base sends the pack download to the slow server.
  ASSERT_TRUE(cli.Start(Concat({VESTRA_CLI_PROGRAM},
                               Concat(WorldOptions(), {"--download-base", slow.url(""),
                                                       "--service-url", ServiceUrl(), "update"})),
                        scratch("cli.err"), SanitizerEnvironment()));
  // The pack's phase has begun once its status line is out.
  bool fetching = false;
  // The test polls the log for at most 200 × 50 ms = 10 s, waiting for the status line that marks
  // the start of the pack download.
  for (int i = 0; i < 200 && !fetching; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    fetching = testing_support::ReadBytes(scratch("cli.err")).find("正在更新服装文件") !=
               std::string::npos;
  }
  ASSERT_TRUE(fetching) << testing_support::ReadBytes(scratch("cli.err"));
  // An extra 300 ms puts the interrupt inside the download rather than at its very start.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));

  // An interrupted update is expected to exit with 1 and to report that it stopped.
  EXPECT_EQ(cli.Interrupt(), 1);
  const std::string err = testing_support::ReadBytes(scratch("cli.err"));
  EXPECT_NE(err.find("vestra-cli: update: stopped"), std::string::npos) << err;
  EXPECT_TRUE(SnapshotOf(gameFolder()) == applied);
}

// The update killed after each of its file steps in turn: the next command finishes or undoes
// what it was doing, so that a restore always gives the original game back.
TEST_F(UpdateCommandTest, KilledAtAnyFileStepTheGameCanStillBeRestored) {
  const std::string served = world() + "server/";
  // Revision 1's index and pack are saved before the first iteration, because every iteration
  // moves the server to revision 2.
  const std::string saved = scratch("revision1/");
  std::filesystem::create_directories(saved);
  std::filesystem::copy_file(served + "PACKHASH", saved + "PACKHASH");
  std::filesystem::copy_file(served + "clothpacks/" + std::string(kRevisedPack),
                             saved + kRevisedPack);
  bool completed = false;
  // Each iteration kills the update one file step later than the last. The loop ends at the first
  // update that exits 0, which means its kill point lay past its last step.
  for (int step = 1; step <= 40 && !completed; ++step) {
    SCOPED_TRACE("killed after file step " + std::to_string(step));
    // Revision 1 served and in force, from a fresh program folder.
    std::filesystem::remove_all(home());
    std::filesystem::create_directories(home());
    std::filesystem::copy_file(saved + "PACKHASH", home() + "PACKHASH");
    // Revision 1 is put back on the server: PACKHASH at the server root and the pack under
    // clothpacks.
    for (const std::string& part : {std::string("PACKHASH"), std::string(kRevisedPack)}) {
      std::filesystem::copy_file(saved + part,
                                 served + (part == "PACKHASH" ? "" : "clothpacks/") + part,
                                 std::filesystem::copy_options::overwrite_existing);
    }
    ASSERT_EQ(Cli({"apply", request()}).exitCode, 0);
    MoveServerToRevisionTwo();

    const CliRun update = Cli({"--service-url", ServiceUrl(), "update"}, "",
                              {{"VESTRA_KILL_AFTER_FILE_STEPS", std::to_string(step)}});
    completed = update.exitCode == 0;
    // The restore must succeed however far the killed update got.
    const CliRun restore = Cli({"restore"});
    ASSERT_EQ(restore.exitCode, 0) << restore.err;
    const FolderSnapshot after = SnapshotOf(gameFolder());
    // Each file left in the game folder must be an original file with its original bytes.
    for (const auto& [name, bytes] : after) {
      const auto found = gameBefore().find(name);
      EXPECT_TRUE(found != gameBefore().end() && found->second == bytes) << name;
    }
    // The files found are a subset of the originals by name, so equal sizes also prove that no
    // original file is missing.
    ASSERT_EQ(after.size(), gameBefore().size());
  }
  // This fails if even a kill after 40 file steps still cut the update short.
  EXPECT_TRUE(completed) << "the update never got to its end";
}

}  // namespace
