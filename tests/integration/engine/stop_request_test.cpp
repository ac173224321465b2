/*
 * Tests that a stop raised with RequestStop stays in force across ApplySwap calls until
 * ClearStopRequest. It keeps both downloads and a pack's file work from starting, while RestoreAll
 * ignores it. Each test drives the manager from the EngineTest fixture and reads what a
 * StatusWindow caught.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_fixture.h"
#include "support/net_peers.h"
#include "support/windows_skips.h"

// The engine's own stop request: it outlives the downloader's m_cancel, which every download
// clears when it starts, so that no later download and no pack's file work begins.
namespace {

using engine_testing::EngineTest;
using engine_testing::StatusMessage;
using engine_testing::StatusWindow;
using Statuses = std::vector<StatusMessage>;

class StopRequestTest : public EngineTest {
 protected:
  // Clears the stop so it cannot leak into the next test, since it lasts until cleared.
  void TearDown() override {
    manager().ClearStopRequest();
    EngineTest::TearDown();
  }
  // Adds a Cloth record for the pack to the DownloadList so ApplySwap treats it as already
  // downloaded. An empty state file is first replaced by a minimal one with an empty DownloadList.
  void RecordPack(const std::string& pack, const std::string& id) {
    std::string state = testing_support::ReadBytes(stateFile());
    if (state.empty()) {
      state =
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<CONFIG>\r\n<DownloadList>\r\n"
          "</DownloadList>\r\n</CONFIG>\r\n";
    }
    state.insert(state.find("</DownloadList>"), "<Cloth FileNAME=\"" + pack + "\" Id=\"" + id +
                                                    "\" Name=\"x\" Gender=\"g\" Race=\"r\"/>\r\n");
    testing_support::WriteBytes(stateFile(), state);
  }
};

TEST_F(StopRequestTest, StopDuringADownloadAlsoStopsTheNextPacksFileWork) {
  SKIP_ON_WINDOWS(kServedByNginx);
  net_testing::NginxPeer server;
  ASSERT_TRUE(server.started());
  MakePack(server.root() + "big.zip", {{"big.upk", net_testing::PatternBytes(4 << 20)}});
  settings::g_strDownloadBaseUrl = server.url("");
  WriteGameFile("big.upk", "game big");
  WriteGameFile("a.upk", "game a");
  MakePack(home() + "q.zip", {{"a.upk", "pack q"}});
  RecordPack("q.zip", "9");

  StatusWindow window;
  // The stop is raised from inside the first download message, so it lands while big.zip is being
  // fetched.
  window.OnDownloadMessage([this] { manager().RequestStop(); });
  manager().ApplySwap(Request("big.zip", "7", "r", "g"));
  window.OnDownloadMessage({});
  // The next request needs no download, so nothing clears a stop behind the engine's back.
  manager().ApplySwap(Request("q.zip", "9", "r2", "g2"));
  // Statuses from both requests are taken together and there are none, so the stop also blocked
  // q.zip, which needed no download.
  EXPECT_EQ(window.TakeStatuses(), Statuses{});
  EXPECT_EQ(GameFile("big.upk"), "game big");
  EXPECT_EQ(GameFile("a.upk"), "game a");

  // Control: once cleared, the same request applies.
  manager().ClearStopRequest();
  manager().ApplySwap(Request("q.zip", "9", "r2", "g2"));
  const Statuses statuses = window.TakeStatuses();
  ASSERT_FALSE(statuses.empty());
  EXPECT_EQ(statuses.back(), StatusMessage(100, 3));
  EXPECT_EQ(GameFile("a.upk"), "pack q");
}

// Only the engine's flag is raised here, and that alone fetches nothing: no download message
// arrives and no p.zip appears in the home folder.
TEST_F(StopRequestTest, StopBeforeADownloadFetchesNothing) {
  SKIP_ON_WINDOWS(kServedByNginx);
  net_testing::NginxPeer server;
  ASSERT_TRUE(server.started());
  MakePack(server.root() + "p.zip", {{"a.upk", "pack a"}});
  settings::g_strDownloadBaseUrl = server.url("");
  WriteGameFile("a.upk", "game a");
  manager().RequestStop();
  // The downloader's own flag is cleared as a download would clear it.
  manager().m_downloader.m_cancel = 0;
  StatusWindow window;
  manager().ApplySwap(Request("p.zip", "7", "r", "g"));
  EXPECT_EQ(window.TakeStatuses(), Statuses{});
  EXPECT_EQ(window.downloadMessages(), 0);
  EXPECT_FALSE(std::ifstream(home() + "p.zip").good());
  EXPECT_EQ(GameFile("a.upk"), "game a");
}

TEST_F(StopRequestTest, RestoreRunsToItsEndDespiteAStop) {
  WriteGameFile("a.upk", "swapped");
  WriteGameFile("a.upk.hzbak", "game a");
  testing_support::WriteBytes(
      stateFile(),
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<CONFIG>\r\n<AppliedList>\r\n"
      "<HZ Race=\"r\" Gender=\"g\" Files=\"a.upk\"/>\r\n</AppliedList>\r\n</CONFIG>\r\n");
  // A stop raised before the restore does not cut it short: RestoreAll still returns true and
  // a.upk gets its backup back.
  manager().RequestStop();
  EXPECT_TRUE(manager().RestoreAll(false));
  EXPECT_EQ(GameFile("a.upk"), "game a");
}

}  // namespace
