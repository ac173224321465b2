// POSIX only (not built for Windows): it opens the X11 fake game client, a Linux program.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "engine/swap_journal.h"
#include "engine_fixture.h"
#include "platform/profile.h"
#include "settings/app_settings.h"
#include "support/child_process.h"
#include "support/crypto/file_md5.h"
#include "support/net_peers.h"
#include "update_window.h"

namespace {

using engine_testing::EngineTest;
using engine_testing::PackStatus;
using engine_testing::UpdateWindow;
using PackStatuses = std::vector<PackStatus>;
using Entries = std::vector<std::pair<std::string, std::string>>;
using Snapshot = std::map<std::string, std::string>;

constexpr const char* kPackFolder = "packs/";
const PackStatuses kFullSequence = {{10, 1}, {15, 1}, {20, 1}, {21, 2}, {60, 2}};

const Entries kRevisionOne = {{"a.upk", "rev1 a"}, {"b.upk", "rev1 b"}};
// Both entries change and c.upk, a file of the game that revision 1 did not replace, is new.
const Entries kRevisionTwo = {{"a.upk", "rev2 a"}, {"b.upk", "rev2 b"}, {"c.upk", "rev2 c"}};

std::string UpperCase(std::string text) {
  for (char& c : text) {
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return text;
}

Snapshot SnapshotOf(const std::string& folder) {
  Snapshot snapshot;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) {
      snapshot[std::filesystem::relative(entry.path(), folder).string()] =
          testing_support::ReadBytes(entry.path().string());
    }
  }
  return snapshot;
}

// nginx with an access log, so that a test can tell which files were asked for, and optionally
// a rate limit that makes every transfer slow.
class LoggedServer {
 public:
  explicit LoggedServer(const std::string& extra = "")
      : server_("access_log " + logs_.path() + "access.log;\n" + extra) {}

  net_testing::NginxPeer& peer() { return server_; }
  std::string root() const { return server_.root(); }
  std::string url(const std::string& name) const { return server_.url(name); }
  // How many requests named the path so far (nginx logs a request when it ends).
  int RequestsFor(const std::string& name) const { return Count(" /" + name + " HTTP"); }
  // How many requests named a file of that name in any folder.
  int RequestsForFileNamed(const std::string& name) const { return Count("/" + name + " HTTP"); }

 private:
  int Count(const std::string& needle) const {
    const std::string log = testing_support::ReadBytes(logs_.path() + "access.log");
    int count = 0;
    for (std::size_t at = log.find(needle); at != std::string::npos;
         at = log.find(needle, at + 1)) {
      ++count;
    }
    return count;
  }

  testing_support::TempFolder logs_;
  net_testing::NginxPeer server_;
};

class UpdatePacksTest : public EngineTest {
 public:
  void SetUp() override {
    EngineTest::SetUp();
    WriteGameFile("a.upk", "game a");
    WriteGameFile("b.upk", "game b");
    WriteGameFile("c.upk", "game c");
    WriteGameFile("other.upk", "game other");
    original_ = SnapshotOf(cooked());
    manager().ClearStopRequest();
  }

  void TearDown() override {
    settings::m_strModuleListCfgFileMD5.clear();
    settings::m_strModuleListCfgFileURL.clear();
    manager().ClearStopRequest();
    EngineTest::TearDown();
  }

  // Serves a pack with a modification time of its own per revision, so that the downloader
  // never takes a new revision for the file it already has.
  void ServePack(LoggedServer& server, const std::string& name, const Entries& entries,
                 int revision) {
    const std::string path = server.root() + kPackFolder + name;
    MakePack(path, entries);
    std::filesystem::last_write_time(
        path, std::filesystem::file_time_type::clock::now() - std::chrono::hours(10 - revision));
  }
  std::string ServedMd5(LoggedServer& server, const std::string& name) {
    return support::FileMd5(server.root() + kPackFolder + name);
  }

  // Writes the served index and announces it as the version service would.
  void ServeIndex(LoggedServer& server, const std::vector<engine::ClothPackFile>& packs) {
    WritePackIndex(packs);
    const std::string local = home() + "PACKHASH";
    std::filesystem::rename(local, server.root() + "PACKHASH");
    settings::m_strModuleListCfgFileURL = server.url("PACKHASH");
    settings::m_strModuleListCfgFileMD5 = support::FileMd5(server.root() + "PACKHASH");
  }

  // Revision 1 of p.zip served, indexed, applied; the local index is the served one.
  void ApplyRevisionOne(LoggedServer& server, const std::string& pack = "p.zip") {
    ServePack(server, pack, kRevisionOne, 1);
    ServeIndex(server, {{pack, ServedMd5(server, pack), kPackFolder, "0"}});
    std::filesystem::copy_file(server.root() + "PACKHASH", home() + "PACKHASH",
                               std::filesystem::copy_options::overwrite_existing);
    settings::g_strDownloadBaseUrl = server.url("");
    manager().ApplySwap(Request(pack, "7", "r", "g"));
    ASSERT_EQ(GameFile("a.upk"), "rev1 a");
    applied_ = SnapshotOf(cooked());
  }

  std::string PackRecord(const std::string& key) {
    return platform::ReadProfileString(home() + "fmkey", "value", key, "0", 33);
  }
  std::string StateFileText() { return testing_support::ReadBytes(stateFile()); }
  // A pack downloaded once for a costume that is not in force.
  void RecordDownloadOf(const std::string& pack) {
    std::string state = StateFileText();
    state.insert(
        state.find("</DownloadList>"),
        "<Cloth FileNAME=\"" + pack + "\" Id=\"8\" Name=\"q\" Gender=\"g\" Race=\"q\"/>\r\n");
    testing_support::WriteBytes(stateFile(), state);
  }

  Snapshot original_;
  Snapshot applied_;
};

TEST_F(UpdatePacksTest, RefreshOfAPackInForceThenRestoreGivesTheOriginalBack) {
  LoggedServer server;
  ApplyRevisionOne(server);
  ServePack(server, "p.zip", kRevisionTwo, 2);
  const std::string md5Two = ServedMd5(server, "p.zip");
  ServeIndex(server, {{"p.zip", md5Two, kPackFolder, "0"}});

  {
    UpdateWindow window;
    manager().UpdatePacks();
    EXPECT_EQ(window.TakeStatuses(), kFullSequence);
    EXPECT_GT(window.downloadMessages(), 0);
  }
  EXPECT_EQ(GameFile("a.upk"), "rev2 a");
  EXPECT_EQ(GameFile("b.upk"), "rev2 b");
  EXPECT_EQ(GameFile("c.upk"), "rev2 c");
  EXPECT_EQ(GameFile("a.upk.hzbak"), "game a");
  EXPECT_EQ(GameFile("b.upk.hzbak"), "game b");
  EXPECT_EQ(GameFile("c.upk.hzbak"), "game c");
  EXPECT_EQ(GameFile("other.upk"), "game other");
  EXPECT_NE(StateFileText().find("Files=\"a.upk|b.upk|c.upk\""), std::string::npos)
      << StateFileText();
  EXPECT_EQ(PackRecord("packs/p.zip"), md5Two);
  EXPECT_EQ(testing_support::ReadBytes(home() + "PACKHASH"),
            testing_support::ReadBytes(server.root() + "PACKHASH"));
  EXPECT_FALSE(std::filesystem::exists(engine::JournalPath()));
  EXPECT_TRUE(manager().m_packUpdateReport.Succeeded());

  EXPECT_TRUE(manager().RestoreAll(false));
  EXPECT_EQ(SnapshotOf(cooked()), original_);
}

// Each case spoils one thing; the game must stay at revision 1 and "fmkey" must not move.
struct Refusal {
  const char* name;
  std::function<void(UpdatePacksTest&, LoggedServer&)> spoil;
  bool packFetched;
};

class UpdatePacksRefusalTest : public UpdatePacksTest,
                               public ::testing::WithParamInterface<Refusal> {};

TEST_P(UpdatePacksRefusalTest, GameStaysAtRevisionOne) {
  LoggedServer server;
  ApplyRevisionOne(server);
  const std::string md5One = PackRecord("packs/p.zip");
  ServePack(server, "p.zip", kRevisionTwo, 2);
  ServeIndex(server, {{"p.zip", ServedMd5(server, "p.zip"), kPackFolder, "0"}});
  const int requestsBefore = server.RequestsForFileNamed("p.zip");
  GetParam().spoil(*this, server);

  {
    UpdateWindow window;
    manager().UpdatePacks();
  }
  EXPECT_EQ(SnapshotOf(cooked()), applied_);
  EXPECT_EQ(PackRecord("packs/p.zip"), md5One);
  EXPECT_FALSE(manager().m_packUpdateReport.Succeeded());
  EXPECT_EQ(server.RequestsForFileNamed("p.zip") > requestsBefore, GetParam().packFetched);
  EXPECT_FALSE(std::filesystem::exists(home() + "PACKHASH.tmp"));
  EXPECT_FALSE(std::filesystem::exists(home() + "../escape"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UpdatePacksRefusalTest,
    ::testing::Values(
        // The announced MD5 is not the served index's: the old index stays and is used, and by
        // it nothing is stale.
        Refusal{"IndexWithWrongMd5",
                [](UpdatePacksTest&, LoggedServer&) {
                  settings::m_strModuleListCfgFileMD5 = "0123456789abcdef0123456789abcdef";
                },
                false},
        // The index announces revision 2's MD5 but the server hands out other bytes.
        Refusal{"PackWithWrongMd5",
                [](UpdatePacksTest& test, LoggedServer& server) {
                  test.ServePack(server, "p.zip", {{"a.upk", "corrupt"}}, 3);
                },
                true},
        Refusal{"UnsafeFolder",
                [](UpdatePacksTest&, LoggedServer& server) {
                  std::string index = testing_support::ReadBytes(server.root() + "PACKHASH");
                  const std::string folder = "Folder=\"packs/\"";
                  index.replace(index.find(folder), folder.size(), "Folder=\"../escape/\"");
                  testing_support::WriteBytes(server.root() + "PACKHASH", index);
                  settings::m_strModuleListCfgFileMD5 =
                      support::FileMd5(server.root() + "PACKHASH");
                },
                false},
        // Decision 1: with no game location known the cooked-package folder is unknown.
        Refusal{"MissingCookedFolder",
                [](UpdatePacksTest&, LoggedServer&) { settings::g_strGamePath.clear(); }, true}),
    [](const ::testing::TestParamInfo<Refusal>& param) { return std::string(param.param.name); });

TEST_F(UpdatePacksTest, WrongPackMd5EndsTheLoopBeforeLaterPacks) {
  LoggedServer server;
  ApplyRevisionOne(server);
  ServePack(server, "q.zip", {{"other.upk", "q"}}, 1);
  ServePack(server, "p.zip", {{"a.upk", "not what the index says"}}, 2);
  ServeIndex(server, {{"p.zip", "0123456789abcdef0123456789abcdef", kPackFolder, "0"},
                      {"q.zip", ServedMd5(server, "q.zip"), kPackFolder, "0"}});
  // q.zip was downloaded once with an MD5 that the index no longer gives.
  RecordDownloadOf("q.zip");
  UpdateWindow window;
  manager().UpdatePacks();
  EXPECT_EQ(window.TakeStatuses(), (PackStatuses{{10, 1}, {15, 1}, {20, 1}, {21, 2}}));
  EXPECT_EQ(SnapshotOf(cooked()), applied_);
  EXPECT_EQ(server.RequestsFor("packs/q.zip"), 0);
  EXPECT_EQ(manager().m_packUpdateReport.failed, std::vector<std::string>{"p.zip"});
}

TEST_F(UpdatePacksTest, NewIndexIsDownloadedBesideTheOldAndReplacesItOnlyWhenIntact) {
  LoggedServer server;
  ServeIndex(server, {{"p.zip", "11111111111111111111111111111111", kPackFolder, "0"}});
  testing_support::WriteBytes(home() + "PACKHASH", "the old index");
  const std::string announced = settings::m_strModuleListCfgFileMD5;

  settings::m_strModuleListCfgFileMD5 = "0123456789abcdef0123456789abcdef";
  manager().UpdatePacks();
  EXPECT_EQ(testing_support::ReadBytes(home() + "PACKHASH"), "the old index");
  EXPECT_EQ(manager().m_packUpdateReport.index, engine::PackIndexOutcome::kRejected);
  EXPECT_EQ(server.RequestsFor("PACKHASH"), 1);

  settings::m_strModuleListCfgFileMD5 = announced;
  manager().UpdatePacks();
  EXPECT_EQ(support::FileMd5(home() + "PACKHASH"), announced);
  EXPECT_EQ(manager().m_packUpdateReport.index, engine::PackIndexOutcome::kReplaced);
  EXPECT_EQ(manager().m_packIndex.count("p.zip"), 1u);
}

TEST_F(UpdatePacksTest, MessageSequences) {
  LoggedServer server;
  ServeIndex(server, {});
  {
    // Nothing downloaded yet.
    UpdateWindow window;
    manager().UpdatePacks();
    EXPECT_EQ(window.TakeStatuses(), kFullSequence);
  }
  {
    // The index cannot be fetched: its refresh ends at once, the rest goes on.
    std::filesystem::remove(home() + "PACKHASH");
    settings::m_strModuleListCfgFileURL = server.url("missing/PACKHASH");
    UpdateWindow window;
    manager().UpdatePacks();
    EXPECT_EQ(window.TakeStatuses(), (PackStatuses{{21, 2}, {60, 2}}));
    EXPECT_EQ(manager().m_packUpdateReport.index, engine::PackIndexOutcome::kUnreachable);
  }
}

TEST_F(UpdatePacksTest, StaleDetection) {
  LoggedServer server;
  ApplyRevisionOne(server);
  const std::string md5One = PackRecord("packs/p.zip");
  const int fetches = server.RequestsFor("packs/p.zip");

  // The same MD5 in upper case is current.
  platform::WriteProfileString(home() + "fmkey", "value", "packs/p.zip", UpperCase(md5One));
  manager().UpdatePacks();
  EXPECT_TRUE(manager().m_packsToUpdate.empty());
  EXPECT_EQ(server.RequestsFor("packs/p.zip"), fetches);

  // A missing record reads "0": the pack is fetched again (and is the same revision).
  std::filesystem::remove(home() + "fmkey");
  manager().UpdatePacks();
  EXPECT_EQ(manager().m_packsToUpdate, std::vector<std::string>{"p.zip"});
  EXPECT_EQ(server.RequestsFor("packs/p.zip"), fetches + 1);
  EXPECT_EQ(PackRecord("packs/p.zip"), md5One);
  EXPECT_EQ(SnapshotOf(cooked()), applied_);
}

TEST_F(UpdatePacksTest, StalePackNotInForceIsFetchedAndTheGameIsLeftAlone) {
  LoggedServer server;
  ApplyRevisionOne(server);
  EXPECT_TRUE(manager().RestoreAll(false));
  ServePack(server, "p.zip", kRevisionTwo, 2);
  const std::string md5Two = ServedMd5(server, "p.zip");
  ServeIndex(server, {{"p.zip", md5Two, kPackFolder, "0"}});

  manager().UpdatePacks();
  EXPECT_EQ(support::FileMd5(home() + "packs/p.zip"), md5Two);
  EXPECT_EQ(PackRecord("packs/p.zip"), md5Two);
  EXPECT_EQ(SnapshotOf(cooked()), original_);
}

TEST_F(UpdatePacksTest, PackNamedByTwoCostumesIsFetchedOnce) {
  LoggedServer server;
  ApplyRevisionOne(server);
  manager().ApplySwap(Request("p.zip", "8", "r2", "g2"));
  ServePack(server, "p.zip", kRevisionTwo, 2);
  ServeIndex(server, {{"p.zip", ServedMd5(server, "p.zip"), kPackFolder, "0"}});
  const int fetches = server.RequestsFor("packs/p.zip");

  manager().UpdatePacks();
  EXPECT_EQ(manager().m_packsToUpdate, std::vector<std::string>{"p.zip"});
  EXPECT_EQ(server.RequestsFor("packs/p.zip"), fetches + 1);
  // Both swaps of the pack list the new entry.
  const std::string state = StateFileText();
  const std::size_t first = state.find("Files=\"a.upk|b.upk|c.upk\"");
  ASSERT_NE(first, std::string::npos) << state;
  EXPECT_NE(state.find("Files=\"a.upk|b.upk|c.upk\"", first + 1), std::string::npos) << state;
  EXPECT_TRUE(manager().RestoreAll(false));
  EXPECT_EQ(SnapshotOf(cooked()), original_);
}

TEST_F(UpdatePacksTest, GameLocationIsFoundBeforeTheMainWindowLoadsIt) {
  LoggedServer server;
  ApplyRevisionOne(server);
  ServePack(server, "p.zip", kRevisionTwo, 2);
  ServeIndex(server, {{"p.zip", ServedMd5(server, "p.zip"), kPackFolder, "0"}});
  const std::string gamePath = settings::g_strGamePath;
  settings::g_strGamePath.clear();
  platform::WriteProfileString(home() + "Config.ini", "profile", "GamePath", gamePath);
  settings::ResetConfigPaths();

  manager().UpdatePacks();
  EXPECT_TRUE(settings::g_strGamePath.empty());
  EXPECT_EQ(GameFile("a.upk"), "rev2 a");
  EXPECT_EQ(GameFile("c.upk.hzbak"), "game c");
  settings::g_strGamePath = gamePath;
  std::filesystem::remove(home() + "Config.ini");
  settings::ResetConfigPaths();
}

TEST_F(UpdatePacksTest, WhileTheGameRunsPacksAreFetchedButTheGameIsLeftAlone) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') {
    GTEST_SKIP() << "no X display for the fake game's window";
  }
  LoggedServer server;
  ApplyRevisionOne(server);
  ServePack(server, "p.zip", kRevisionTwo, 2);
  const std::string md5Two = ServedMd5(server, "p.zip");
  ServeIndex(server, {{"p.zip", md5Two, kPackFolder, "0"}});
  const std::string md5One = PackRecord("packs/p.zip");

  testing_support::ChildProcess game;
  ASSERT_TRUE(game.Start({VESTRA_FAKE_GAME_PROGRAM}));
  ASSERT_TRUE(game.ReadLine(10000).has_value()) << "the fake game opened no window";
  manager().UpdatePacks();
  EXPECT_EQ(support::FileMd5(home() + "packs/p.zip"), md5Two);
  EXPECT_EQ(SnapshotOf(cooked()), applied_);
  EXPECT_EQ(PackRecord("packs/p.zip"), md5One);
  EXPECT_TRUE(manager().m_packUpdateReport.gameRunning);

  // Once the game has ended, the next update writes the pack.
  game.Stop();
  manager().UpdatePacks();
  EXPECT_EQ(GameFile("c.upk"), "rev2 c");
  EXPECT_EQ(PackRecord("packs/p.zip"), md5Two);
}

TEST_F(UpdatePacksTest, StopIsFinalAndLeavesTheGameAsItWas) {
  // About 2 s per pack: the stop lands in the middle of the first.
  LoggedServer server("limit_rate 64k;\n");
  ApplyRevisionOne(server);
  const std::string big = net_testing::PatternBytes(128 * 1024);
  ServePack(server, "p.zip", {{"a.upk", big}, {"c.upk", "rev2 c"}}, 2);
  ServePack(server, "q.zip", {{"other.upk", big}}, 2);
  ServeIndex(server, {{"p.zip", ServedMd5(server, "p.zip"), kPackFolder, "0"},
                      {"q.zip", ServedMd5(server, "q.zip"), kPackFolder, "0"}});
  RecordDownloadOf("q.zip");
  const std::string md5One = PackRecord("packs/p.zip");

  UpdateWindow window;
  std::chrono::steady_clock::time_point stoppedAt;
  window.OnDownloadMessage([&] {
    // The index comes first; the stop comes once the first pack is on its way.
    if (window.LastStatus() == PackStatus{21, 2} && !manager().IsStopRequested()) {
      stoppedAt = std::chrono::steady_clock::now();
      manager().RequestStop();
    }
  });
  manager().UpdatePacks();
  const auto took = std::chrono::steady_clock::now() - stoppedAt;
  EXPECT_LT(took, std::chrono::milliseconds(2500));
  EXPECT_TRUE(manager().m_packUpdateReport.stopped);
  EXPECT_EQ(window.TakeStatuses(), (PackStatuses{{10, 1}, {15, 1}, {20, 1}, {21, 2}}));
  EXPECT_EQ(SnapshotOf(cooked()), applied_);
  EXPECT_EQ(PackRecord("packs/p.zip"), md5One);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(server.RequestsFor("packs/q.zip"), 0);
}

TEST_F(UpdatePacksTest, StopAfterTheLastByteKeepsThePackOutOfTheGame) {
  LoggedServer server;
  ApplyRevisionOne(server);
  ServePack(server, "p.zip", kRevisionTwo, 2);
  ServeIndex(server, {{"p.zip", ServedMd5(server, "p.zip"), kPackFolder, "0"}});
  std::filesystem::copy_file(server.root() + "PACKHASH", home() + "PACKHASH",
                             std::filesystem::copy_options::overwrite_existing);
  const std::string md5One = PackRecord("packs/p.zip");

  UpdateWindow window;
  bool stoppedWhenComplete = false;
  window.OnDownloadMessage([&] {
    if (window.lastDownloadComplete() && !manager().IsStopRequested()) {
      stoppedWhenComplete = true;
      manager().RequestStop();
    }
  });
  manager().UpdatePacks();
  ASSERT_TRUE(stoppedWhenComplete);
  // The download itself had ended well; the stop still keeps the pack's file work from starting.
  EXPECT_EQ(support::FileMd5(home() + "packs/p.zip"), ServedMd5(server, "p.zip"));
  EXPECT_TRUE(manager().m_packUpdateReport.stopped);
  EXPECT_EQ(SnapshotOf(cooked()), applied_);
  EXPECT_EQ(PackRecord("packs/p.zip"), md5One);

  // A stop is the end of that update only: once cleared, as a window does when it starts its
  // worker, the next update writes the pack.
  manager().ClearStopRequest();
  manager().UpdatePacks();
  EXPECT_EQ(GameFile("c.upk"), "rev2 c");
}

}  // namespace
