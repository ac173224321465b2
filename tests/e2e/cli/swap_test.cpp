/*
 * Runs apply, status and restore end to end against the demo world and judges each run by its exit
 * code, its standard output, its standard error and a snapshot of the game folder. CountSwapped
 * tells pack bytes from backups by content prefix and file suffix, and OneRequest builds one
 * request element so that tests can write their own request files. Most tests restore at the end
 * and require the game folder to match gameBefore() byte for byte. Later options override the
 * fixture's --game and --download-base, while CliBare runs leave the world options out entirely.
 */
#include <gtest/gtest.h>
#include <json/json.h>

#include <set>
#include <string>

#include "cli_world.h"

namespace {

using cli_testing::CliRun;
using cli_testing::CliWorldTest;
using cli_testing::FolderSnapshot;
using cli_testing::SnapshotOf;
using testing_support::ReadBytes;
using testing_support::WriteBytes;

// The prefix that marks a game file whose bytes came from a pack, as CountSwapped counts them.
constexpr const char* kCostumeMarker = "COSTUME ";

// A text shorter than the prefix compares unequal, so StartsWith("COST", "COSTUME ") returns
// false.
bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

class CliSwapTest : public CliWorldTest {
 protected:
  // The game files now holding a pack's bytes, and the backups beside them.
  void CountSwapped(int& costumeFiles, int& backups) const {
    costumeFiles = 0;
    backups = 0;
    for (const auto& [name, bytes] : SnapshotOf(gameFolder())) {
      const bool backup = name.size() > 6 && name.compare(name.size() - 6, 6, ".hzbak") == 0;
      backups += backup ? 1 : 0;
      costumeFiles += !backup && StartsWith(bytes, kCostumeMarker) ? 1 : 0;
    }
  }

  // Values are inserted without escaping, so they must hold no quote or backslash. ClothesInfoId
  // is written as a JSON number, and the cloth names are always "a" and "b".
  std::string OneRequest(const std::string& pack, int id, const std::string& race,
                         const std::string& gender) const {
    return "{\"ModuleFileName\": \"" + pack + "\", \"ClothesInfoId\": " + std::to_string(id) +
           ", \"FormClothesName\": \"a\", \"ToClothesName\": \"b\", \"Gender\": \"" + gender +
           "\", \"Race\": \"" + race + "\"}";
  }
};

TEST_F(CliSwapTest, ApplyStatusRestoreSwapsAndBringsBackEveryByte) {
  const CliRun apply = Cli({"apply", request()});
  ASSERT_EQ(apply.exitCode, 0) << apply.err;
  // Apply writes nothing to standard output; its progress and outcome all go to standard error.
  EXPECT_EQ(apply.out, "");
  // Without a terminal, one line per status change and no carriage returns.
  EXPECT_NE(apply.err.find("[1/3] renzu_nan_0101.zip  下载中..."), std::string::npos) << apply.err;
  // The third pack must reach the replacing stage, not just the download stage.
  EXPECT_NE(apply.err.find("[3/3] renzu_nv_0303.zip  替换中..."), std::string::npos) << apply.err;
  // The completion text must be followed by a line feed.
  EXPECT_NE(apply.err.find(std::string(cli_testing::kApplyDoneText) + "\n"), std::string::npos);
  EXPECT_EQ(apply.err.find('\r'), std::string::npos);

  // Each pack came over the wire into the pack folder, byte for byte.
  for (const char* pack : {"renzu_nan_0101.zip", "lingzu_nv_0202.zip", "renzu_nv_0303.zip"}) {
    SCOPED_TRACE(pack);
    // Each pack is compared with the server's copy under world/server/clothpacks, which scratch
    // reaches through the fixture's temporary folder.
    const std::string fetched = ReadBytes(home() + "clothpacks/" + pack);
    EXPECT_FALSE(fetched.empty());
    EXPECT_EQ(fetched, ReadBytes(scratch(std::string("world/server/clothpacks/") + pack)));
  }
  // The three packs replace 5 + 6 + 7 game files, each keeping its original as backup, and
  // each adds one file.
  int costumeFiles = 0;
  int backups = 0;
  CountSwapped(costumeFiles, backups);
  // Only the 18 replaced files count here. The added files, such as vestra_demo_101.upk, are
  // checked separately.
  EXPECT_EQ(costumeFiles, 18);
  EXPECT_EQ(backups, 18);
  for (const auto& [name, bytes] : SnapshotOf(gameFolder())) {
    if (name.size() > 6 && name.compare(name.size() - 6, 6, ".hzbak") == 0) {
      // Removing ".hzbak" gives the original name. at() throws if the snapshot from before the
      // apply has no such file, so an unexpected backup fails the test.
      EXPECT_EQ(bytes, gameBefore().at(name.substr(0, name.size() - 6))) << name;
    }
  }
  EXPECT_TRUE(std::filesystem::is_regular_file(cooked() + "vestra_demo_101.upk"));

  const CliRun status = Cli({"status"});
  ASSERT_EQ(status.exitCode, 0) << status.err;
  Json::Value report;
  // Status prints its report on standard output as a JSON array.
  ASSERT_TRUE(Json::Reader().parse(status.out, report)) << status.out;
  ASSERT_TRUE(report.isArray());
  ASSERT_EQ(report.size(), 3u) << status.out;
  std::set<std::string> ids;
  for (const Json::Value& item : report) {
    ids.insert(item["ClothId"].asString());
  }
  // Entries are compared as a set of ids, so their order does not matter here.
  EXPECT_EQ(ids, (std::set<std::string>{"101", "202", "303"}));
  EXPECT_EQ(report[0]["ToClothName"].asString(), "紫霞仙衣");
  // The only line feed is the last character: the report is one line. The empty report below has
  // no line feed at all.
  EXPECT_EQ(status.out.find('\n'), status.out.size() - 1) << "one line, as the page reads it";

  const CliRun restore = Cli({"restore"});
  ASSERT_EQ(restore.exitCode, 0) << restore.err;
  EXPECT_NE(restore.err.find("还原中..."), std::string::npos) << restore.err;
  EXPECT_NE(restore.err.find(cli_testing::kRestoreDoneText), std::string::npos) << restore.err;
  // Restore must remove the added files as well as put back the 18 originals.
  EXPECT_TRUE(SnapshotOf(gameFolder()) == gameBefore())
      << "the game folder differs from before the apply";

  const CliRun after = Cli({"status"});
  EXPECT_EQ(after.exitCode, 0);
  // The report must match the nothing-applied text exactly, including its missing line feed.
  EXPECT_EQ(after.out, cli_testing::kNothingAppliedReport);
}

TEST_F(CliSwapTest, EmptyRequestUndoesEarlierSwapsAndCountsAsDone) {
  ASSERT_EQ(Cli({"apply", request()}).exitCode, 0);
  // "-" makes apply read the request from standard input, which here is the empty array "[]".
  const CliRun empty = Cli({"apply", "-"}, "[]");
  EXPECT_EQ(empty.exitCode, 0) << empty.err;
  EXPECT_NE(empty.err.find(cli_testing::kApplyDoneText), std::string::npos) << empty.err;
  EXPECT_TRUE(SnapshotOf(gameFolder()) == gameBefore());
  EXPECT_EQ(Cli({"status"}).out, cli_testing::kNothingAppliedReport);
}

TEST_F(CliSwapTest, FailedRequestsAreNamedAndTheRestStillApplies) {
  // firstApplied says whether request 101 must still appear in status after the partly failed
  // apply.
  const struct {
    const char* name;
    std::vector<std::string> extraOptions;
    std::string requestText;
    std::string expectedMessage;
    bool firstApplied;
  } cases[] = {
      {"pack on neither server",
       {},
       "[" + OneRequest("renzu_nan_0101.zip", 101, "人族", "男") + ",\n" +
           OneRequest("absent_0909.zip", 909, "灵族", "女") + "]",
       "request 2 of 2 (absent_0909.zip) failed: download failed",
       true},
      {"pack name reaching outside the program folder",
       {},
       "[" + OneRequest("../escape.zip", 5, "人族", "男") + "]",
       "request 1 of 1 (../escape.zip) failed: apply failed",
       false},
      {"failed request before one that applies",
       {},
       "[" + OneRequest("absent_0909.zip", 909, "灵族", "女") + ",\n" +
           OneRequest("renzu_nan_0101.zip", 101, "人族", "男") + "]",
       "request 1 of 2 (absent_0909.zip) failed: download failed",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = scratch("request.json");
    WriteBytes(file, c.requestText);
    // extraOptions go before the command; every case here leaves them empty.
    const CliRun run = Cli(Concat(c.extraOptions, {"apply", file}));
    // A partly failed apply exits with 1 even when another request in it succeeded, as in the
    // first and third cases.
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find(c.expectedMessage), std::string::npos) << run.err;
    // The completion text tells the player that every swap is in place.
    EXPECT_EQ(run.err.find(cli_testing::kApplyDoneText), std::string::npos) << run.err;
    const CliRun status = Cli({"status"});
    EXPECT_EQ(status.out.find("\"ClothId\":\"101\"") != std::string::npos, c.firstApplied)
        << status.out;
    // Restoring after each case means the next case starts from the folder as it was before any
    // apply.
    ASSERT_EQ(Cli({"restore"}).exitCode, 0);
    EXPECT_TRUE(SnapshotOf(gameFolder()) == gameBefore());
  }
}

TEST_F(CliSwapTest, MissingCookedFolderEndsInApplyFailure) {
  const std::string elsewhere = scratch("elsewhere/");
  WriteBytes(elsewhere + "tcls/launcher.exe", "launcher");
  // The later --game overrides the fixture's launcher and points at a folder with no CookedPC
  // tree. Downloads succeed, but the replace step fails.
  const CliRun run = Cli({"--game", elsewhere + "tcls/launcher.exe", "apply", request()});
  EXPECT_EQ(run.exitCode, 1);
  // The replace-failed line must end in a line feed.
  EXPECT_NE(run.err.find("替换失败\n"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("request 3 of 3 (renzu_nv_0303.zip) failed: apply failed"),
            std::string::npos)
      << run.err;
  // The world's game folder stays unchanged because every swap was aimed at the other tree.
  EXPECT_TRUE(SnapshotOf(gameFolder()) == gameBefore());
}

TEST_F(CliSwapTest, InstallFolderWorksAsGameLocation) {
  std::string folder = gameFolder();
  // "…/game/" becomes "…/game", without its separator.
  folder.pop_back();  // without its separator, as a user types it
  const CliRun run = Cli({"--game", folder, "apply", request()});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  int costumeFiles = 0;
  int backups = 0;
  CountSwapped(costumeFiles, backups);
  // The same 18 costume files appear as in an apply through the launcher path.
  EXPECT_EQ(costumeFiles, 18);
}

TEST_F(CliSwapTest, FallbackAddressServesWhenTheBaseFails) {
  // Port 1 on loopback has no server: every pack must come from the fallback address, once
  // given as an option and once deciphered from DLUrl.ini.
  const std::string deadBase = "http://127.0.0.1:1/";
  // Only --download-base is replaced, so the fixture's --fallback-base serves every pack.
  const CliRun byOption = Cli({"--download-base", deadBase, "apply", request()});
  EXPECT_EQ(byOption.exitCode, 0) << byOption.err;
  ASSERT_EQ(Cli({"restore"}).exitCode, 0);
  // Removing the downloaded packs and usedcloth.data means the second run must download again, not
  // reuse packs already in the program folder.
  std::filesystem::remove_all(home() + "clothpacks");
  std::filesystem::remove(home() + "usedcloth.data");

  // The address is enciphered with the CLI's own encrypt tool under the fixed key. The CliBare run
  // below gives no --fallback-base, so only DLUrl.ini can supply the fallback.
  const CliRun enciphered = CliBare({"encrypt", "k7vqe05m", base() + "fallback-packs/"});
  ASSERT_EQ(enciphered.exitCode, 0);
  WriteBytes(home() + "DLUrl.ini", "[UrlInfo]\r\nXinLangUrl=" + enciphered.out + "\r\n");
  const CliRun byIni = CliBare(
      {"--home", home(), "--game", launcher(), "--download-base", deadBase, "apply", request()});
  EXPECT_EQ(byIni.exitCode, 0) << byIni.err;
  // The pack reached through the INI address is now in the program folder.
  EXPECT_TRUE(std::filesystem::is_regular_file(home() + "clothpacks/renzu_nv_0303.zip"));
}

TEST_F(CliSwapTest, QuietPrintsNothingButTheResult) {
  const CliRun apply = Cli({"--quiet", "apply", request()});
  EXPECT_EQ(apply.exitCode, 0);
  EXPECT_EQ(apply.out, "");
  EXPECT_EQ(apply.err, "");
  // --quiet is accepted after the command as well as before it. Status still prints its report.
  const CliRun status = Cli({"status", "--quiet"});
  EXPECT_EQ(status.err, "");
  EXPECT_NE(status.out.find("\"ClothId\":\"303\""), std::string::npos);
}

TEST_F(CliSwapTest, NewProgramFolderIsMadeAndReportsNothingApplied) {
  const std::string fresh = scratch("fresh/home");
  // No world options, so the fresh home folder does not exist yet when status runs.
  const CliRun status = CliBare({"--home", fresh, "status"});
  EXPECT_EQ(status.exitCode, 0) << status.err;
  EXPECT_EQ(status.out, cli_testing::kNothingAppliedReport);
  // Status alone creates the program folder.
  EXPECT_TRUE(std::filesystem::is_directory(fresh));
}

TEST_F(CliSwapTest, EmptyGameLocationIsRefusedBeforeAnythingChanges) {
  // No --game, no Config.ini and a Wine prefix without the game's registry entry.
  const std::string wine = scratch("wine/");
  std::filesystem::create_directories(wine);
  ASSERT_EQ(Cli({"apply", request()}).exitCode, 0);
  const FolderSnapshot applied = SnapshotOf(gameFolder());
  for (const char* command : {"apply", "restore"}) {
    SCOPED_TRACE(command);
    // --download-base is given, so the game location is the only thing missing.
    std::vector<std::string> arguments = {"--home", home(), "--download-base", base(), command};
    if (std::string(command) == "apply") {
      arguments.push_back(request());
    }
    // HOME also points at the empty prefix, so no other location source outside the test can be
    // found.
    const CliRun run = CliBare(arguments, "", {{"WINEPREFIX", wine}, {"HOME", wine}});
    // Exit code 4 together with the bad-path text, for apply and restore alike, and the swapped
    // files are left as they were.
    EXPECT_EQ(run.exitCode, 4) << run.err;
    EXPECT_NE(run.err.find(cli_testing::kBadGamePathText), std::string::npos) << run.err;
    EXPECT_TRUE(SnapshotOf(gameFolder()) == applied);
  }
  // The location kept in Config.ini is the default when no option names one.
  WriteBytes(home() + "Config.ini", "[profile]\r\nGamePath=" + launcher() + "\r\n");
  // HOME is not overridden here; Config.ini in the program folder alone supplies the game
  // location.
  const CliRun restore = CliBare({"--home", home(), "restore"}, "", {{"WINEPREFIX", wine}});
  EXPECT_EQ(restore.exitCode, 0) << restore.err;
  EXPECT_TRUE(SnapshotOf(gameFolder()) == gameBefore());
}

TEST_F(CliSwapTest, BadArgumentsAreUsageErrors) {
  const std::string notJson = scratch("broken.json");
  WriteBytes(notJson, "[{\"ModuleFileName\": ");
  const std::string notArray = scratch("object.json");
  WriteBytes(notArray, "{\"ModuleFileName\": \"renzu_nan_0101.zip\"}");
  const std::string badElement = scratch("element.json");
  WriteBytes(badElement, "[null, {\"ModuleFileName\": \"renzu_nan_0101.zip\"}, [1]]");
  // Each run goes through Cli, so valid world options come first and the error must come from the
  // arguments added after them.
  const struct {
    std::vector<std::string> arguments;
    std::string expectedMessage;
  } cases[] = {
      {{}, "no command given"},
      {{"dance"}, "unknown command 'dance'"},
      {{"apply"}, "apply needs FILE|-"},
      {{"status", "extra"}, "status takes no arguments"},
      {{"--colour", "status"}, "unknown option '--colour'"},
      {{"status", "--home"}, "--home needs a value"},
      {{"--game=", "status"}, "--game needs a non-empty value"},
      {{"md5", "x", "--force"}, "--force belongs to fetch only"},
      {{"apply", scratch("absent.json")}, "cannot read the request"},
      {{"apply", notJson}, "is not JSON"},
      {{"apply", notArray}, "is not a JSON array of swaps"},
      {{"apply", badElement}, "element 3 of the request"},
      {{"--download-base", "http://127.0.0.1:1/packs", "status"},
       "--download-base must end in '/'"},
      {{"--fallback-base=http://127.0.0.1:1", "status"}, "--fallback-base must end in '/'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expectedMessage);
    const CliRun run = Cli(c.arguments);
    // Every usage error exits with 2.
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find(c.expectedMessage), std::string::npos) << run.err;
  }
  EXPECT_TRUE(SnapshotOf(gameFolder()) == gameBefore());
  // No apply got as far as recording swaps, so usedcloth.data was never written.
  EXPECT_FALSE(std::filesystem::exists(home() + "usedcloth.data"));
}

TEST_F(CliSwapTest, ProgramFolderThatCannotBeMadeIsNamedWithItsReason) {
  const std::string file = scratch("a-file");
  WriteBytes(file, "not a folder");
  // The program folder would sit below a regular file, so it cannot be created.
  const CliRun run = CliBare({"--home", file + "/home", "status"});
  EXPECT_EQ(run.exitCode, 5);
  // The message names the path and, after the colon, the reason from the system.
  EXPECT_NE(run.err.find("cannot create the program folder '" + file + "/home': "),
            std::string::npos)
      << run.err;
}

TEST_F(CliSwapTest, WithoutADownloadBaseOnlyTheFallbackIsAskedAndTheErrorSaysSo) {
  // No --download-base appears here, and CliBare adds no world options, so the fallback is the
  // only source.
  const std::vector<std::string> options = {"--home",   home(),  "--game",
                                            launcher(), "apply", request()};
  const CliRun missing = CliBare(Concat({"--fallback-base", base() + "nowhere/"}, options));
  EXPECT_EQ(missing.exitCode, 1);
  // With nowhere/ holding no packs, the error must say that only the fallback was asked and name
  // its address.
  EXPECT_NE(missing.err.find("no --download-base was given: packs not yet in the program folder "
                             "were asked only of the fallback address " +
                             base() + "nowhere/"),
            std::string::npos)
      << missing.err;
  EXPECT_TRUE(SnapshotOf(gameFolder()) == gameBefore());
  // Control: the fallback that has the packs serves them.
  const CliRun served = CliBare(Concat({"--fallback-base", base() + "fallback-packs/"}, options));
  // Control run: with a fallback that has the packs, the apply succeeds and the hint about a
  // missing base does not appear.
  EXPECT_EQ(served.exitCode, 0) << served.err;
  EXPECT_EQ(served.err.find("no --download-base"), std::string::npos);
}

}  // namespace
