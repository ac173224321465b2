/*
 * Checks the pack-list update worker and two helpers. RemainingDisplayTime gives how much of a
 * 3000 ms minimum display is left from two 32-bit tick readings. PackUpdateBarPosition maps a
 * phase's download fraction onto the progress bar. The worker tests run engine::ListUpdateWorker
 * on its own thread against an UpdateWindow, wait for its end message, then check the recorded
 * statuses and when the window would close.
 */
#include "engine/list_update_worker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>

#include "engine_fixture.h"
#include "support/crypto/file_md5.h"
#include "support/net_peers.h"
#include "support/windows_skips.h"
#include "update_window.h"

namespace {

using engine_testing::EngineTest;
using engine_testing::PackStatus;
using engine_testing::UpdateWindow;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

struct TickCase {
  uint32_t start;
  uint32_t now;
  uint32_t remaining;
};

// Elapsed time is now minus start in unsigned arithmetic. So {0xFFFFFF00, 0} gives 256 ms elapsed
// and 2744 left, {0xFFFFFFFF, 0xBB6} gives 2999 elapsed and 1 left, and a now just below start
// counts as a huge elapsed time.
TEST(RemainingDisplayTimeTest, ElapsedTimeSurvivesTheTickCounterWrap) {
  const TickCase cases[] = {
      {1000, 1000, 3000},
      {1000, 2500, 1500},
      {1000, 3999, 1},
      {1000, 4000, 0},
      {1000, 90000, 0},
      // The counter wraps between the two readings.
      {0xFFFFFF00u, 0x00000000u, 2744},
      {0xFFFFFF00u, 0x00000C00u, 0},
      {0xFFFFFFFFu, 0x00000BB6u, 1},
      {0xFFFFFFFFu, 0x00000BB7u, 0},
      // A reading before the start would be a wrap of 49 days: long past.
      {5000, 4999, 0},
  };
  for (const TickCase& item : cases) {
    EXPECT_EQ(engine::RemainingDisplayTime(item.start, item.now), item.remaining)
        << item.start << " -> " << item.now;
  }
}

struct BarCase {
  int32_t phase;
  int64_t done;
  int64_t total;
  int position;
};

// Phase 1 spans 0 to 10 and phase 2 spans 30 to 50, so 50 of 100 in phase 2 gives 30 + 20 × 0.5 =
// 40; phase 3 gives 0 and a zero total gives -1.
TEST(PackUpdateBarPositionTest, PhasesMapDownloadsOntoTheirPartOfTheBar) {
  // The values sit just under 2^31, so multiplying done by any factor above one in 32-bit
  // arithmetic would overflow.
  constexpr int64_t kNearTwoGiB = 2147483000;
  const BarCase cases[] = {
      {1, 0, 100, 0},
      {1, 50, 100, 5},
      {1, 100, 100, 10},
      {2, 0, 100, 30},
      {2, 50, 100, 40},
      {2, 100, 100, 50},
      {3, 50, 100, 0},
      {1, 50, 0, -1},
      // 32-bit products would overflow here.
      {1, kNearTwoGiB, kNearTwoGiB, 10},
      {2, kNearTwoGiB / 2, kNearTwoGiB, 40},
  };
  for (const BarCase& item : cases) {
    EXPECT_EQ(engine::PackUpdateBarPosition(item.phase, item.done, item.total), item.position)
        << item.phase << " " << item.done << "/" << item.total;
  }
}

class ListUpdateWorkerTest : public EngineTest {
 protected:
  // Resets the index URL and MD5 globals that tests set, so no test inherits another's server
  // address or checksum.
  void TearDown() override {
    settings::m_strModuleListCfgFileMD5.clear();
    settings::m_strModuleListCfgFileURL.clear();
    EngineTest::TearDown();
  }
};

// The worker finishes quickly here, so all six statuses arrive before the end message, and that
// message carries most of the minimum display time as its remainder.
TEST_F(ListUpdateWorkerTest, FastUpdateEndsTheWindowAfterTheMinimumTime) {
  UpdateWindow window;
  const Clock::time_point started = Clock::now();
  std::thread worker([&window] { engine::ListUpdateWorker(window.handle()); });
  ASSERT_TRUE(window.WaitForEnd(milliseconds(5000)));
  worker.join();
  EXPECT_EQ(window.TakeStatuses(),
            (std::vector<PackStatus>{{10, 1}, {15, 1}, {20, 1}, {21, 2}, {60, 2}, {100, 3}}));
  EXPECT_EQ(window.statusesBeforeEnd(), 6u);
  // The window ends when the remainder has passed after the message: 3000 ms after the start.
  const auto endsAt = window.endArrivedAt() + milliseconds(window.endRemaining());
  EXPECT_GT(window.endRemaining(), 2000);
  // Never sooner; later only by the thread start and the message's way on a busy machine.
  const auto shownFor = std::chrono::duration_cast<milliseconds>(endsAt - started).count();
  EXPECT_GE(shownFor, 2995);
  EXPECT_LE(shownFor, 3500);
}

TEST_F(ListUpdateWorkerTest, SlowUpdateEndsTheWindowRightAfterTheFinalStatus) {
  SKIP_ON_WINDOWS(kServedByNginx);
  // A pack index of 200 KiB at 40 KiB/s takes about 5 s.
  net_testing::NginxPeer server("limit_rate 40k;\n");
  ASSERT_TRUE(server.started());
  testing_support::WriteBytes(server.root() + "PACKHASH", net_testing::PatternBytes(200 * 1024));
  settings::m_strModuleListCfgFileURL = server.url("PACKHASH");
  settings::m_strModuleListCfgFileMD5 = support::FileMd5(server.root() + "PACKHASH");

  UpdateWindow window;
  const Clock::time_point started = Clock::now();
  std::thread worker([&window] { engine::ListUpdateWorker(window.handle()); });
  ASSERT_TRUE(window.WaitForEnd(milliseconds(20000)));
  worker.join();
  // Guards the premise: a transfer shorter than 3000 ms would leave a remainder still to wait out.
  ASSERT_GE(Clock::now() - started, milliseconds(3000));
  EXPECT_EQ(window.endRemaining(), 0);
  EXPECT_EQ(window.LastStatus(), (PackStatus{100, 3}));
  // With nothing left to wait, the end message should follow the final {100, 3} status closely.
  EXPECT_LT(window.endArrivedAt() - window.lastStatusAt(), milliseconds(500));
}

}  // namespace
