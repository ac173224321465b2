/*
 * Drives ClothManager::ApplySwap end to end against a temporary program folder and game install
 * set up by EngineTest. Packs are either recorded as downloaded in the state file or served over
 * HTTP by an nginx peer. Each test lays out game files, a pack, and often a pack index or state
 * file. It then checks the (progress, status) pairs a StatusWindow caught, the bytes left in the
 * cooked folder, the .hzbak backups and the exact state file. Several tests chain applies and
 * RestoreAll calls on the one manager instance, so the state file each call writes is the input of
 * the next.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "support/crypto/file_md5.h"
#include "support/net_peers.h"
#include "support/windows_skips.h"
#include "unit/zip/zip_test_support.h"

namespace {

using engine_testing::EngineTest;
using engine_testing::StatusMessage;
using engine_testing::StatusWindow;
using Statuses = std::vector<StatusMessage>;

class ApplySwapTest : public EngineTest {
 protected:
  // A pack already downloaded and recorded, so that no download is needed.
  void InstallRecordedPack(const std::string& pack, const std::string& id,
                           const std::vector<std::pair<std::string, std::string>>& entries) {
    // The pack goes straight into the program folder, and the state file is replaced whole with a
    // DownloadList holding only this pack, so any earlier AppliedList is dropped. ApplySwap then
    // finds the pack recorded and present and skips the download.
    MakePack(home() + pack, entries);
    testing_support::WriteBytes(
        stateFile(),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<CONFIG>\r\n<DownloadList>\r\n"
        "<Cloth FileNAME=\"" +
            pack + "\" Id=\"" + id +
            "\" Name=\"x\" Gender=\"g\" Race=\"r\"/>\r\n</DownloadList>\r\n"
            "</CONFIG>\r\n");
  }
};

TEST_F(ApplySwapTest, ThreeEntryPackWithoutDownloadReportsEachStep) {
  WriteGameFile("a.upk", "game a");
  WriteGameFile("b.upk", "game b");
  InstallRecordedPack("p.zip", "7", {{"a.upk", "pack a"}, {"b.upk", "pack b"}, {"new.upk", "n"}});
  StatusWindow window;
  manager().ApplySwap(Request("p.zip", "7", "r", "g"));
  // With three entries the expected progress climbs 30, 60, 90 before 100; the one-entry pack in
  // the next test goes straight from 0 to 90. The closing pair with status 3 ends every successful
  // report here.
  EXPECT_EQ(window.TakeStatuses(),
            (Statuses{{0, 2}, {0, 2}, {30, 2}, {60, 2}, {90, 2}, {100, 2}, {100, 3}}));
  EXPECT_EQ(window.downloadMessages(), 0);
  EXPECT_EQ(GameFile("a.upk"), "pack a");
  EXPECT_EQ(GameFile("a.upk.hzbak"), "game a");
  EXPECT_EQ(GameFile("b.upk.hzbak"), "game b");
  EXPECT_EQ(GameFile("new.upk"), "n");
  // new.upk had no game file before the swap, so no backup is made for it, while a.upk and b.upk
  // each keep the game's bytes in theirs.
  EXPECT_FALSE(GameFileExists("new.upk.hzbak"));
}

TEST_F(ApplySwapTest, FirstApplyDownloadsThePackAndWritesANewStateFile) {
  SKIP_ON_WINDOWS(kServedByNginx);
  net_testing::NginxPeer server;
  ASSERT_TRUE(server.started());
  // The pack lives under packs/ on the server, matching the index's Folder, and its real MD5 goes
  // into the index so the downloaded copy matches it.
  MakePack(server.root() + "packs/p.zip", {{"a.upk", "pack a"}});
  const std::string md5 = support::FileMd5(server.root() + "packs/p.zip");
  WritePackIndex({{"p.zip", md5, "packs/", "0"}});
  WriteGameFile("a.upk", "game a");
  settings::g_strDownloadBaseUrl = server.url("");

  StatusWindow window;
  manager().ApplySwap(engine::ClothSwapRequest{"p.zip", "7", "From", "To", "g", "r"});
  // {100, 1} comes first and only when a download happened; the apply steps that follow match the
  // recorded-pack case.
  EXPECT_EQ(window.TakeStatuses(),
            (Statuses{{100, 1}, {0, 2}, {0, 2}, {90, 2}, {100, 2}, {100, 3}}));
  EXPECT_GT(window.downloadMessages(), 0);
  // The download lands under the same folder name in the program folder, byte for byte.
  EXPECT_EQ(support::FileMd5(home() + "packs/p.zip"), md5);
  // fmkey keeps the pack's digest under its folder-qualified name, read back through a 33-byte
  // buffer: 32 hex digits and a terminator.
  EXPECT_EQ(platform::ReadProfileString(home() + "fmkey", "value", "packs/p.zip", "0", 33), md5);
  EXPECT_EQ(GameFile("a.upk"), "pack a");
  // A first apply writes a new state file with AppliedList before DownloadList; the download
  // record takes its Name from ToClothName, and Files lists the swapped entries.
  EXPECT_EQ(testing_support::ReadBytes(stateFile()),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
            "<CONFIG>\r\n"
            "<AppliedList>\r\n"
            "<HZ Race=\"r\" Gender=\"g\" ClothId=\"7\" FormClothName=\"From\" ToClothName=\"To\" "
            "FileNAME=\"p.zip\" Files=\"a.upk\"/>\r\n"
            "</AppliedList>\r\n"
            "<DownloadList>\r\n"
            "<Cloth FileNAME=\"p.zip\" Id=\"7\" Name=\"To\" Gender=\"g\" Race=\"r\"/>\r\n"
            "</DownloadList>\r\n"
            "</CONFIG>\r\n");

  // The same costume again: recorded and present, so the server is not asked again.
  settings::g_strDownloadBaseUrl = "http://127.0.0.1:1/";
  // No {100, 1} this time, and the backup still holds the game's bytes rather than those of the
  // first swap.
  manager().ApplySwap(engine::ClothSwapRequest{"p.zip", "7", "From", "To", "g", "r"});
  EXPECT_EQ(window.TakeStatuses(), (Statuses{{0, 2}, {0, 2}, {90, 2}, {100, 2}, {100, 3}}));
  EXPECT_EQ(GameFile("a.upk.hzbak"), "game a");
}

TEST_F(ApplySwapTest, FallbackAddressServesThePackWhenTheBaseFails) {
  SKIP_ON_WINDOWS(kServedByNginx);
  net_testing::NginxPeer server;
  ASSERT_TRUE(server.started());
  // The base URL names a folder the server lacks; the pack can only come through the fallback
  // address.
  MakePack(server.root() + "p.zip", {{"a.upk", "pack a"}});
  WritePackIndex({{"p.zip", support::FileMd5(server.root() + "p.zip"), "packs/", "0"}});
  WriteGameFile("a.upk", "game a");
  settings::g_strDownloadBaseUrl = server.url("missing/");
  settings::g_strFallbackDownloadUrl = server.url("");

  StatusWindow window;
  manager().ApplySwap(Request("p.zip", "7", "r", "g"));
  const Statuses statuses = window.TakeStatuses();
  // Guards front() and back(); only the first and last pairs are pinned by this test.
  ASSERT_FALSE(statuses.empty());
  EXPECT_EQ(statuses.front(), StatusMessage(100, 1));
  EXPECT_EQ(statuses.back(), StatusMessage(100, 3));
  EXPECT_EQ(GameFile("a.upk"), "pack a");
}

TEST_F(ApplySwapTest, BothAddressesFailingChangesNothing) {
  WriteGameFile("a.upk", "game a");
  // Both addresses are local port 1, which the test expects to refuse every request.
  settings::g_strDownloadBaseUrl = "http://127.0.0.1:1/";
  settings::g_strFallbackDownloadUrl = "http://127.0.0.1:1/";
  // Without an index entry, and with one that names the pack's folder and digest.
  for (const bool indexed : {false, true}) {
    SCOPED_TRACE(indexed ? "indexed" : "not indexed");
    if (indexed) {
      WritePackIndex({{"p.zip", "0123456789abcdef0123456789abcdef", "packs/", "0"}});
    }
    StatusWindow window;
    manager().ApplySwap(Request("p.zip", "7", "r", "g"));
    // A lone {0, 1} is the whole report: no apply step runs after the fetch fails.
    EXPECT_EQ(window.TakeStatuses(), (Statuses{{0, 1}}));
    EXPECT_EQ(GameFile("a.upk"), "game a");
    EXPECT_FALSE(GameFileExists("a.upk.hzbak"));
    // Nothing is left behind: no state file, no fmkey and no pack copy.
    EXPECT_FALSE(std::ifstream(stateFile()).good());
    EXPECT_FALSE(std::ifstream(home() + "fmkey").good());
    EXPECT_FALSE(std::ifstream(home() + "packs/p.zip").good());
  }
}

TEST_F(ApplySwapTest, PackWhoseDigestDiffersFromTheIndexIsDeletedAndCountsAsFailed) {
  SKIP_ON_WINDOWS(kServedByNginx);
  net_testing::NginxPeer server;
  ASSERT_TRUE(server.started());
  MakePack(server.root() + "p.zip", {{"a.upk", "tampered"}});
  // An empty Folder puts the pack at the server root, and the indexed digest is not the served
  // pack's.
  WritePackIndex({{"p.zip", "0123456789abcdef0123456789abcdef", "", "0"}});
  WriteGameFile("a.upk", "game a");
  settings::g_strDownloadBaseUrl = server.url("");
  settings::g_strFallbackDownloadUrl = server.url("");
  StatusWindow window;
  manager().ApplySwap(Request("p.zip", "7", "r", "g"));
  // A digest mismatch reports the same lone {0, 1} as a failed fetch, and the downloaded copy is
  // removed.
  EXPECT_EQ(window.TakeStatuses(), (Statuses{{0, 1}}));
  EXPECT_FALSE(std::ifstream(home() + "p.zip").good());
  EXPECT_EQ(GameFile("a.upk"), "game a");
}

TEST_F(ApplySwapTest, CancelDuringTheDownloadEndsWithoutAStatus) {
  SKIP_ON_WINDOWS(kServedByNginx);
  net_testing::NginxPeer server;
  ASSERT_TRUE(server.started());
  // 4 << 20 is 4 MiB, large enough that the download posts progress messages before it ends; the
  // first one sets the cancel flag from the window's thread.
  MakePack(server.root() + "p.zip", {{"big.upk", net_testing::PatternBytes(4 << 20)}});
  WriteGameFile("big.upk", "game");
  settings::g_strDownloadBaseUrl = server.url("");
  StatusWindow window;
  window.OnDownloadMessage([this] { manager().m_downloader.m_cancel = 1; });
  manager().ApplySwap(Request("p.zip", "7", "r", "g"));
  // Cleared once ApplySwap returns, so the handler no longer runs for this window.
  window.OnDownloadMessage({});
  // A cancelled download posts no status at all, not even a failure, and leaves the game file and
  // the program folder untouched.
  EXPECT_EQ(window.TakeStatuses(), Statuses{});
  EXPECT_EQ(GameFile("big.upk"), "game");
  EXPECT_FALSE(std::ifstream(home() + "p.zip").good());
}

TEST_F(ApplySwapTest, MissingGameFolderFails) {
  InstallRecordedPack("p.zip", "7", {{"a.upk", "pack a"}});
  // The launcher's folder does not exist, so the recorded pack reports {0, 2} and then fails with
  // {0, 6}.
  settings::g_strGamePath = home() + "nowhere/tcls/launcher.exe";
  StatusWindow window;
  manager().ApplySwap(Request("p.zip", "7", "r", "g"));
  EXPECT_EQ(window.TakeStatuses(), (Statuses{{0, 2}, {0, 6}}));
}

TEST_F(ApplySwapTest, PackThatIsNoArchiveFailsAndChangesNothing) {
  WriteGameFile("a.upk", "game a");
  InstallRecordedPack("p.zip", "7", {{"a.upk", "pack a"}});
  // The first apply succeeds; its state file and swapped a.upk are the baseline for the broken
  // pack.
  manager().ApplySwap(Request("p.zip", "7", "r", "g"));
  const std::string stateBefore = testing_support::ReadBytes(stateFile());
  const std::string swapped = GameFile("a.upk");

  // The same body asks for a broken pack: its earlier swap stays as it was.
  testing_support::WriteBytes(home() + "broken.zip", "this is not a zip archive");
  // broken.zip is listed in DownloadList, so no download is tried and the failure comes from
  // reading the archive itself.
  testing_support::WriteBytes(stateFile(),
                              stateBefore.substr(0, stateBefore.find("</DownloadList>")) +
                                  "<Cloth FileNAME=\"broken.zip\" Id=\"8\" Name=\"x\" Gender=\"g\" "
                                  "Race=\"r\"/>\r\n</DownloadList>\r\n</CONFIG>\r\n");
  const std::string stateWithBroken = testing_support::ReadBytes(stateFile());
  StatusWindow window;
  manager().ApplySwap(Request("broken.zip", "8", "r", "g"));
  EXPECT_EQ(window.TakeStatuses(), (Statuses{{0, 2}, {0, 6}}));
  EXPECT_EQ(GameFile("a.upk"), swapped);
  EXPECT_EQ(GameFile("a.upk.hzbak"), "game a");
  // A failed apply leaves the state file byte for byte as it was, the earlier AppliedList entry
  // included.
  EXPECT_EQ(testing_support::ReadBytes(stateFile()), stateWithBroken);
}

TEST_F(ApplySwapTest, UnsafeNamesFailBeforeAnythingIsFetchedOrWritten) {
  SKIP_ON_WINDOWS(kServedByNginx);
  net_testing::NginxPeer server;
  ASSERT_TRUE(server.started());
  MakePack(server.root() + "p.zip", {{"a.upk", "pack a"}});
  settings::g_strDownloadBaseUrl = server.url("");
  struct Case {
    std::string module;
    std::string folder;
  };
  // The running program's own file name, one of the names below that must never be fetched.
  const std::string executable =
      std::filesystem::path(platform::GetProgramFileName()).filename().string();
  // Module names reaching a parent, a subfolder or a drive; folders that climb out, are absolute
  // or hold a line break; and names carrying CR LF with a header-like line or a DEL byte.
  const Case cases[] = {{"../p.zip", ""},
                        {"sub/p.zip", ""},
                        {"C:p.zip", ""},
                        {"p.zip", "../up/"},
                        {"p.zip", "/abs/"},
                        {"p.zip", "pa\nck/"},
                        {"p\r\nX-Injected: 1\r\n.zip", ""},
                        {"p\x7f.zip", ""}};
  for (const Case& item : cases) {
    SCOPED_TRACE(item.module + " in " + item.folder);
    WritePackIndex({{item.module, "", item.folder, "0"}});
    StatusWindow window;
    manager().ApplySwap(Request(item.module, "7", "r", "g"));
    // Each case ends with a single {0, 6}, no download message and no state file created.
    EXPECT_EQ(window.TakeStatuses(), (Statuses{{0, 6}}));
    EXPECT_EQ(window.downloadMessages(), 0);
    EXPECT_FALSE(std::ifstream(stateFile()).good());
  }
  // The program's own files are on the server too, so a download would overwrite ours.
  const std::string ownFiles[] = {"usedcloth.data",    "FMKEY",
                                  "PACKHASH",          "Config.ini",
                                  "DLUrl.ini",         "ToolUpgrade.dat",
                                  "ToolUp.key",        "ToolUpdater.exe",
                                  "delfileconfig.dat", "ToolDelFile.key",
                                  "usedcloth.journal", executable,
                                  "p.zip.down",        "usedcloth.data.1234.TMP"};
  for (const std::string& name : ownFiles) {
    SCOPED_TRACE(name);
    WritePackIndex({});
    testing_support::WriteBytes(server.root() + name, "from the server");
    testing_support::WriteBytes(home() + name, "mine");
    StatusWindow window;
    manager().ApplySwap(Request(name, "7", "r", "g"));
    EXPECT_EQ(window.TakeStatuses(), (Statuses{{0, 6}}));
    EXPECT_EQ(window.downloadMessages(), 0);
    // The home copy keeps its bytes and is then removed, so the next name starts without it.
    EXPECT_EQ(testing_support::ReadBytes(home() + name), "mine");
    std::filesystem::remove(home() + name);
  }
}

TEST_F(ApplySwapTest, SecondSwapOfAFileKeepsTheFirstBackup) {
  WriteGameFile("a.upk", "game a");
  InstallRecordedPack("p.zip", "7", {{"a.upk", "pack a"}});
  MakePack(home() + "q.zip", {{"a.upk", "pack q"}});
  manager().ApplySwap(Request("p.zip", "7", "r", "g"));
  // Another body swaps the same file: the backup still holds the game's own bytes.
  std::string state = testing_support::ReadBytes(stateFile());
  // q.zip is recorded for a different race and gender, so it is applied without a download as
  // another body's pack.
  state.insert(state.find("</DownloadList>"),
               "<Cloth FileNAME=\"q.zip\" Id=\"9\" Name=\"x\" Gender=\"g2\" Race=\"r2\"/>\r\n");
  testing_support::WriteBytes(stateFile(), state);
  manager().ApplySwap(Request("q.zip", "9", "r2", "g2"));
  EXPECT_EQ(GameFile("a.upk"), "pack q");
  EXPECT_EQ(GameFile("a.upk.hzbak"), "game a");
}

TEST_F(ApplySwapTest, SameBodySwapPutsTheEarlierFilesBack) {
  WriteGameFile("a.upk", "game a");
  WriteGameFile("b.upk", "game b");
  InstallRecordedPack("p.zip", "7", {{"a.upk", "pack a"}, {"b.upk", "pack b"}});
  MakePack(home() + "q.zip", {{"a.upk", "pack q"}});
  manager().ApplySwap(Request("p.zip", "7", "r", "g"));
  std::string state = testing_support::ReadBytes(stateFile());
  // q.zip is recorded for the same race and gender as p.zip, so applying it first undoes p.zip's
  // swap.
  state.insert(state.find("</DownloadList>"),
               "<Cloth FileNAME=\"q.zip\" Id=\"9\" Name=\"x\" Gender=\"g\" Race=\"r\"/>\r\n");
  testing_support::WriteBytes(stateFile(), state);

  manager().ApplySwap(Request("q.zip", "9", "r", "g"));
  EXPECT_EQ(GameFile("a.upk"), "pack q");
  EXPECT_EQ(GameFile("a.upk.hzbak"), "game a");
  // b.upk is in no pack any more: it is the game's own file again, not a deleted one.
  EXPECT_EQ(GameFile("b.upk"), "game b");
  EXPECT_FALSE(GameFileExists("b.upk.hzbak"));
  const std::string after = testing_support::ReadBytes(stateFile());
  // p.zip's AppliedList entry is gone and q.zip's takes its place, with the names Request builds
  // from its id: From9 and To9.
  EXPECT_EQ(after.find("ClothId=\"7\""), std::string::npos);
  EXPECT_NE(after.find("ClothId=\"9\" FormClothName=\"From9\" ToClothName=\"To9\" "
                       "FileNAME=\"q.zip\" Files=\"a.upk\""),
            std::string::npos);

  // Restoring after the replacement puts the game's bytes back into both files.
  manager().RestoreAll(true);
  EXPECT_EQ(GameFile("a.upk"), "game a");
  EXPECT_EQ(GameFile("b.upk"), "game b");
}

TEST_F(ApplySwapTest, ApplyAfterRestoreAddsTheAppliedListAfterTheDownloads) {
  WriteGameFile("a.upk", "game a");
  InstallRecordedPack("p.zip", "7", {{"a.upk", "pack a"}});
  manager().ApplySwap(Request("p.zip", "7", "r", "g"));
  manager().RestoreAll(false);
  manager().ApplySwap(Request("p.zip", "7", "r", "g"));
  // After a restore the rewritten file keeps DownloadList first, so the new AppliedList is
  // appended after it.
  EXPECT_EQ(testing_support::ReadBytes(stateFile()),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
            "<CONFIG>\r\n"
            "<DownloadList>\r\n"
            "<Cloth FileNAME=\"p.zip\" Id=\"7\" Name=\"x\" Gender=\"g\" Race=\"r\"/>\r\n"
            "</DownloadList>\r\n"
            "<AppliedList>\r\n"
            "<HZ Race=\"r\" Gender=\"g\" ClothId=\"7\" FormClothName=\"From7\" "
            "ToClothName=\"To7\" FileNAME=\"p.zip\" Files=\"a.upk\"/>\r\n"
            "</AppliedList>\r\n"
            "</CONFIG>\r\n");
  EXPECT_EQ(GameFile("a.upk"), "pack a");
  EXPECT_EQ(GameFile("a.upk.hzbak"), "game a");
}

TEST_F(ApplySwapTest, BatchOfTwoBodiesAndTwoRequestsForOneBody) {
  WriteGameFile("a.upk", "game a");
  WriteGameFile("b.upk", "game b");
  InstallRecordedPack("p.zip", "1", {{"a.upk", "pack p"}});
  MakePack(home() + "q.zip", {{"b.upk", "pack q"}});
  MakePack(home() + "s.zip", {{"a.upk", "pack s"}});
  std::string state = testing_support::ReadBytes(stateFile());
  // Three packs for two bodies: q.zip for elf/f, and s.zip for human/m, the same body as p.zip.
  state.insert(state.find("</DownloadList>"),
               "<Cloth FileNAME=\"q.zip\" Id=\"2\" Name=\"x\" Gender=\"f\" Race=\"elf\"/>\r\n"
               "<Cloth FileNAME=\"s.zip\" Id=\"3\" Name=\"x\" Gender=\"m\" Race=\"human\"/>\r\n");
  testing_support::WriteBytes(stateFile(), state);

  manager().RestoreAll(true);
  manager().ApplySwap(Request("p.zip", "1", "human", "m"));
  manager().ApplySwap(Request("q.zip", "2", "elf", "f"));
  manager().ApplySwap(Request("s.zip", "3", "human", "m"));
  const std::string after = testing_support::ReadBytes(stateFile());
  // s.zip replaced p.zip's entry for human/m, so ClothId 1 no longer appears.
  EXPECT_EQ(after.find("ClothId=\"1\""), std::string::npos);
  const auto elf = after.find("<HZ Race=\"elf\"");
  const auto human = after.find("<HZ Race=\"human\"");
  ASSERT_NE(elf, std::string::npos);
  ASSERT_NE(human, std::string::npos);
  // The replaced element's successor takes its place after the one that preceded it.
  EXPECT_LT(elf, human);
  EXPECT_EQ(GameFile("a.upk"), "pack s");
  EXPECT_EQ(GameFile("b.upk"), "pack q");

  manager().RestoreAll(false);
  EXPECT_EQ(GameFile("a.upk"), "game a");
  EXPECT_EQ(GameFile("b.upk"), "game b");
  // Restore also removes the backups it used.
  EXPECT_FALSE(GameFileExists("a.upk.hzbak"));
}

TEST_F(ApplySwapTest, SameBodyUndoLeavesAFileThatAnotherSwapStillLists) {
  // Body X swaps a.upk, body Y swaps a.upk, then X swaps b.upk instead.
  WriteGameFile("a.upk", "game a");
  WriteGameFile("b.upk", "game b");
  InstallRecordedPack("x1.zip", "1", {{"a.upk", "pack x1"}});
  MakePack(home() + "y.zip", {{"a.upk", "pack y"}});
  MakePack(home() + "x2.zip", {{"b.upk", "pack x2"}});
  std::string state = testing_support::ReadBytes(stateFile());
  state.insert(state.find("</DownloadList>"),
               "<Cloth FileNAME=\"y.zip\" Id=\"2\" Name=\"x\" Gender=\"f\" Race=\"elf\"/>\r\n"
               "<Cloth FileNAME=\"x2.zip\" Id=\"3\" Name=\"x\" Gender=\"m\" Race=\"human\"/>\r\n");
  testing_support::WriteBytes(stateFile(), state);

  manager().RestoreAll(true);
  manager().ApplySwap(Request("x1.zip", "1", "human", "m"));
  manager().ApplySwap(Request("y.zip", "2", "elf", "f"));
  // X's second swap undoes its first, but a.upk is also in Y's Files, so it keeps Y's bytes and
  // its backup.
  manager().ApplySwap(Request("x2.zip", "3", "human", "m"));
  EXPECT_EQ(GameFile("a.upk"), "pack y");
  EXPECT_EQ(GameFile("a.upk.hzbak"), "game a");
  EXPECT_EQ(GameFile("b.upk"), "pack x2");

  // RestoreAll reports success and puts both game files back.
  EXPECT_TRUE(manager().RestoreAll(false));
  EXPECT_EQ(GameFile("a.upk"), "game a");
  EXPECT_EQ(GameFile("b.upk"), "game b");
  EXPECT_FALSE(GameFileExists("a.upk.hzbak"));
}

TEST_F(ApplySwapTest, SameBodyUndoSkipsNamesThatLeaveTheGameFolder) {
  testing_support::WriteBytes(home() + "game/outside.upk", "keep me");
  testing_support::WriteBytes(home() + "game/outside.upk.hzbak", "never moved");
  WriteGameFile("a.upk", "swapped");
  WriteGameFile("a.upk.hzbak", "game a");
  InstallRecordedPack("p.zip", "7", {{"b.upk", "pack b"}});
  std::string state = testing_support::ReadBytes(stateFile());
  // An earlier AppliedList entry for the same body lists, separated by '|', a name climbing out of
  // the cooked folder, an absolute path and a plain a.upk.
  state.insert(state.find("<DownloadList>"),
               "<AppliedList>\r\n<HZ Race=\"r\" Gender=\"g\" ClothId=\"1\" FormClothName=\"f\" "
               "ToClothName=\"t\" FileNAME=\"old.zip\" "
               "Files=\"../../../../../outside.upk|/etc/hostname|a.upk\"/>\r\n</AppliedList>\r\n");
  testing_support::WriteBytes(stateFile(), state);

  manager().ApplySwap(Request("p.zip", "7", "r", "g"));
  // Files reached only through the unsafe names are neither restored nor overwritten.
  EXPECT_EQ(testing_support::ReadBytes(home() + "game/outside.upk"), "keep me");
  EXPECT_EQ(testing_support::ReadBytes(home() + "game/outside.upk.hzbak"), "never moved");
  // The earlier swap's safe name is put back: the undo did run.
  EXPECT_EQ(GameFile("a.upk"), "game a");
  EXPECT_EQ(GameFile("b.upk"), "pack b");
}

constexpr const char* kWineLooksThroughTheFolder =
    "Wine looks for each new name through the whole folder, whatever its case, so ten thousand "
    "new files take minutes there";

TEST_F(ApplySwapTest, PackOfTenThousandEntriesAppliesAndOneMoreFails) {
  SKIP_ON_WINDOWS(kWineLooksThroughTheFolder);
  // 10001 entries run first and must fail; 10000 then apply in full.
  for (const int count : {10001, 10000}) {
    SCOPED_TRACE(count);
    std::vector<zip_test::HandEntry> entries;
    for (int i = 0; i < count; ++i) {
      entries.emplace_back("f" + std::to_string(i) + ".upk", "pack " + std::to_string(i));
    }
    WriteGameFile("f0.upk", "game 0");
    // Records p.zip as downloaded; the next line overwrites its archive with the generated one.
    InstallRecordedPack("p.zip", "7", {{"f0.upk", "replaced below"}});
    testing_support::WriteBytes(home() + "p.zip", zip_test::BuildArchive(entries));
    if (count == 10001) {
      StatusWindow window;
      manager().ApplySwap(Request("p.zip", "7", "r", "g"));
      // One entry over ten thousand fails after {0, 2} with {0, 6}, with no file touched and no
      // AppliedList written.
      EXPECT_EQ(window.TakeStatuses(), (Statuses{{0, 2}, {0, 6}}));
      EXPECT_EQ(GameFile("f0.upk"), "game 0");
      EXPECT_FALSE(GameFileExists("f1.upk"));
      EXPECT_EQ(testing_support::ReadBytes(stateFile()).find("AppliedList"), std::string::npos);
    } else {
      // Ten thousand progress messages would only slow the test down: no window listens.
      manager().ApplySwap(Request("p.zip", "7", "r", "g"));
      EXPECT_EQ(GameFile("f0.upk"), "pack 0");
      EXPECT_EQ(GameFile("f9999.upk"), "pack 9999");
      // Files joins every name with '|', so the last entry closes the attribute.
      EXPECT_NE(testing_support::ReadBytes(stateFile()).find("|f9999.upk\"/>"), std::string::npos);
      // RestoreAll returns true, puts f0.upk back and removes the files the pack added.
      EXPECT_TRUE(manager().RestoreAll(false));
      EXPECT_EQ(GameFile("f0.upk"), "game 0");
      EXPECT_FALSE(GameFileExists("f9999.upk"));
    }
  }
}

TEST_F(ApplySwapTest, UnreadableStateFileIsNeitherOverwrittenNorActedOn) {
  WriteGameFile("a.upk", "game a");
  MakePack(home() + "p.zip", {{"a.upk", "pack a"}});
  // A state file that exists but cannot be read: a folder in its place.
  testing_support::WriteBytes(stateFile() + "/inside", "kept");
  StatusWindow window;
  manager().ApplySwap(Request("p.zip", "7", "r", "g"));
  // A state file that exists but cannot be read stops the apply with {0, 6}.
  EXPECT_EQ(window.TakeStatuses(), (Statuses{{0, 6}}));
  EXPECT_EQ(GameFile("a.upk"), "game a");
  EXPECT_FALSE(GameFileExists("a.upk.hzbak"));
  EXPECT_EQ(testing_support::ReadBytes(stateFile() + "/inside"), "kept");
}

}  // namespace
