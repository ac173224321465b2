#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "progress_test_helpers.h"

// The progress window driving the real engine on a demo world: what it shows at the end of each
// kind of batch, and what the page learns from each way of closing it.
namespace {

using namespace progress_test;
using Requests = std::vector<engine::ClothSwapRequest>;

enum class CloseBy { kCloseButton, kFinishButton };

struct BatchCase {
  const char* name;
  int mode;
  // Indices into the demo world's three requests; -1 is a pack the server does not have.
  std::vector<int> requests;
  CloseBy closeBy;
  const char* completion;
  framework::INT_PTR result;
  // Requests (indices as above) whose swap must be in force afterwards.
  std::vector<int> applied;
  // The state file cannot be read, so the restore that comes first cannot put anything back.
  bool unreadableState = false;
};

const BatchCase kBatches[] = {
    {"ThreeGoodClosed", 1, {0, 1, 2}, CloseBy::kCloseButton, kApplyDone, 1, {0, 1, 2}},
    {"ThreeGoodFinished", 1, {0, 1, 2}, CloseBy::kFinishButton, kApplyDone, 1, {0, 1, 2}},
    {"MissingInTheMiddle", 1, {0, -1, 2}, CloseBy::kCloseButton, kFailed, 2, {0, 2}},
    {"MissingLast", 1, {0, 1, -1}, CloseBy::kFinishButton, kFailed, 2, {0, 1}},
    {"EmptyList", 1, {}, CloseBy::kCloseButton, kApplyDone, 1, {}},
    {"RestoreWithNothingApplied", 4, {}, CloseBy::kCloseButton, kRestoreDone, 1, {}},
    {"RestoreFirstFails", 1, {0, 1, 2}, CloseBy::kCloseButton, kFailed, 2, {}, true},
    {"RestoreFails", 4, {}, CloseBy::kFinishButton, kFailed, 2, {}, true},
};

void PrintTo(const BatchCase& batch, std::ostream* out) { *out << batch.name; }

class ProgressBatchTest : public ProgressWindowTest,
                          public ::testing::WithParamInterface<BatchCase> {};

TEST_P(ProgressBatchTest, ShowsOneCompletionAndGivesTheResult) {
  const BatchCase& batch = GetParam();
  if (batch.unreadableState) {
    testing_support::WriteBytes(home_ + "usedcloth.data/inside", "kept");
  }
  WatchedWindow window(batch.mode);
  for (const int index : batch.requests) {
    window.m_requests.push_back(index < 0 ? MissingPack()
                                          : demoRequests_[static_cast<std::size_t>(index)]);
  }
  bool finishedInTime = false;
  bool finishEnabled = false;
  bool barShown = true;
  const framework::INT_PTR result = RunModal(window, [&] {
    finishedInTime = WaitForWorker(window);
    finishEnabled = window.m_btnFinish.IsWindowEnabled();
    barShown = window.m_progress.IsWindowVisible();
    ClickCentre(batch.closeBy == CloseBy::kCloseButton
                    ? static_cast<framework::CWnd&>(window.m_btnClose)
                    : window.m_btnFinish);
  });
  ASSERT_TRUE(finishedInTime);
  EXPECT_EQ(result, batch.result);
  // The completion appears once, at the end of the batch, with the finish button and without
  // the bar.
  EXPECT_EQ(window.completions, std::vector<std::string>{batch.completion});
  EXPECT_TRUE(finishEnabled);
  EXPECT_FALSE(barShown);
  // The engine's own completions of the earlier requests only moved the bar.
  if (batch.applied.size() >= 2 && batch.applied[0] == 0 && batch.applied[1] == 1) {
    int applyDone = 0;
    for (const auto& [progress, status] : window.statuses) {
      applyDone += status == engine::StatusApplyDone ? 1 : 0;
    }
    EXPECT_GE(applyDone, 2);
  }
  for (const int index : batch.applied) {
    ExpectApplied(demoRequests_[static_cast<std::size_t>(index)]);
  }
  if (batch.applied.empty()) {
    EXPECT_EQ(ChangedFiles(original_, Snapshot(cooked_)), std::vector<std::string>{});
  }
  if (batch.unreadableState && batch.mode == 1) {
    // Nothing was applied over files that did not come back: the engine was not asked to.
    EXPECT_EQ(window.statuses, (std::vector<std::pair<int, int>>{}));
  }
  if (batch.mode == 4) {
    EXPECT_EQ(window.statusLines, std::vector<std::string>{"还原中..."});
  }
}

INSTANTIATE_TEST_SUITE_P(Batches, ProgressBatchTest, ::testing::ValuesIn(kBatches),
                         [](const ::testing::TestParamInfo<BatchCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
