#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "progress_test_helpers.h"

// Closing the progress window while its worker is busy: the worker is stopped, the window waits
// for it with both buttons disabled, the page learns "failed", and nothing touches the game once
// the window has gone.
namespace {

using namespace progress_test;
using Clock = std::chrono::steady_clock;

class ProgressCloseTest : public ProgressWindowTest {
 protected:
  // A window that records every message the engine sends it, standing in for the progress
  // window once that has gone.
  class MessageRecorder {
   public:
    MessageRecorder()
        : handle_(platform::CreateMessageWindow(
              [this](platform::WindowHandle, uint32_t, platform::WParam, platform::LParam) {
                ++messages_;
                return platform::LResult{0};
              })) {}
    ~MessageRecorder() { platform::DestroyMessageWindow(handle_); }
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;
    platform::WindowHandle handle() const { return handle_; }
    int messages() const { return messages_; }

   private:
    int messages_ = 0;
    platform::WindowHandle handle_;
  };

  // The bytes of every partial download in the program folder.
  std::uintmax_t PartialDownloadBytes() const {
    std::uintmax_t bytes = 0;
    for (const auto& entry : fs::recursive_directory_iterator(home_)) {
      if (entry.is_regular_file() && entry.path().extension() == ".down") {
        bytes += entry.file_size();
      }
    }
    return bytes;
  }
};

TEST_F(ProgressCloseTest, CloseDuringASlowDownloadStopsTheBatchAndTheTransfer) {
  // 16 MiB at 1 MiB/s: the transfer would take about 16 seconds.
  StartServer("limit_rate 1m;");
  MakeArchive(server_->root() + "slow_0404.zip", "slow.upk", net_testing::PatternBytes(16 << 20));
  WatchedWindow window(1);
  window.m_requests = {SlowPack(), demoRequests_[0], demoRequests_[1]};

  bool downloading = false;
  bool buttonsDisabledWhileWaiting = true;
  Clock::time_point clicked;
  const framework::INT_PTR result = RunModal(window, [&] {
    downloading = framework::PumpUntil(
        [&] { return window.downloadPositions.size() >= 3 && PartialDownloadBytes() > 0; }, 20000);
    clicked = Clock::now();
    ClickCentre(window.m_btnClose);
    if (!window.HasEnded()) {
      buttonsDisabledWhileWaiting =
          !window.m_btnClose.IsWindowEnabled() && !window.m_btnFinish.IsWindowEnabled();
    }
    framework::PumpUntil([&] { return window.HasEnded(); }, 20000);
  });
  const auto closing = Clock::now() - clicked;
  ASSERT_TRUE(downloading);
  EXPECT_EQ(result, 2);
  EXPECT_TRUE(window.IsClosing());
  EXPECT_TRUE(buttonsDisabledWhileWaiting);
  // The transfer was cut, not run to its end (about 16 seconds).
  EXPECT_LT(closing, std::chrono::seconds(3));
  const std::uintmax_t partial = PartialDownloadBytes();
  EXPECT_LT(partial, std::uintmax_t{16} << 20);

  // Nothing happens to the game, and no engine message comes, once the window has returned.
  MessageRecorder recorder;
  settings::m_hSwapWnd = recorder.handle();
  framework::PumpFor(2000);
  EXPECT_EQ(recorder.messages(), 0);
  EXPECT_EQ(PartialDownloadBytes(), partial);
  EXPECT_EQ(ChangedFiles(original_, Snapshot(cooked_)), std::vector<std::string>{});
  ExpectUntouched(demoRequests_[0]);
  ExpectUntouched(demoRequests_[1]);
  // Control: the recorder does see the engine's messages.
  engine::ClothManager::Instance().RestoreAll(false);
  EXPECT_GT(recorder.messages(), 0);
}

TEST_F(ProgressCloseTest, CloseBetweenTwoRequestsWaitsForTheWorkerAndStartsNoMore) {
  WatchedWindow window(1);
  window.m_requests = demoRequests_;
  bool waitedWithButtonsDisabled = false;
  std::size_t statusesAtClose = 0;
  int messagesAtClose = 0;
  window.onStatus = [&](WatchedWindow& shown, int, int status) {
    if (status != engine::StatusApplyDone || statusesAtClose != 0) {
      return;
    }
    // The worker waits for this handler: the first request is done and the second not begun.
    gui_test::WaitShown(shown);
    ClickCentre(shown.m_btnClose);
    statusesAtClose = shown.statuses.size();
    messagesAtClose = shown.messagesFromWorker;
    waitedWithButtonsDisabled = shown.IsClosing() && !shown.HasEnded() &&
                                !shown.m_btnClose.IsWindowEnabled() &&
                                !shown.m_btnFinish.IsWindowEnabled();
  };
  const framework::INT_PTR result = RunModalFor(window, 60000);
  EXPECT_EQ(result, 2);
  ASSERT_NE(statusesAtClose, 0u);
  EXPECT_TRUE(waitedWithButtonsDisabled);
  // After the click only the worker's own "finished" reached the window.
  EXPECT_EQ(window.statuses.size(), statusesAtClose);
  EXPECT_EQ(window.messagesFromWorker, messagesAtClose + 1);
  EXPECT_TRUE(window.completions.empty());
  ExpectApplied(demoRequests_[0]);
  ExpectUntouched(demoRequests_[1]);
  ExpectUntouched(demoRequests_[2]);
}

TEST_F(ProgressCloseTest, CloseDuringARestoreLetsItPutEveryFileBack) {
  engine::ClothManager& manager = engine::ClothManager::Instance();
  for (const engine::ClothSwapRequest& request : demoRequests_) {
    manager.ApplySwap(request);
  }
  ASSERT_NE(ChangedFiles(original_, Snapshot(cooked_)), std::vector<std::string>{});

  WatchedWindow window(4);
  bool closedInTheMiddle = false;
  std::size_t statusesAtClose = 0;
  window.onStatus = [&](WatchedWindow& shown, int progress, int status) {
    if (status != engine::StatusRestoring || progress == 0 || statusesAtClose != 0) {
      return;
    }
    // Some files are back, others not yet.
    gui_test::WaitShown(shown);
    ClickCentre(shown.m_btnClose);
    statusesAtClose = shown.statuses.size();
    closedInTheMiddle = shown.IsClosing() && !shown.HasEnded();
  };
  const framework::INT_PTR result = RunModalFor(window, 60000);
  EXPECT_EQ(result, 2);
  EXPECT_TRUE(closedInTheMiddle);
  // The restore ran to its end before the window returned.
  ASSERT_FALSE(window.statuses.empty());
  EXPECT_GT(window.statuses.size(), statusesAtClose);
  EXPECT_EQ(window.statuses.back(), (std::pair<int, int>{100, engine::StatusRestoreDone}));
  EXPECT_EQ(ChangedFiles(original_, Snapshot(cooked_)), std::vector<std::string>{});
}

TEST_F(ProgressCloseTest, AStopLeftByAnEarlierCloseDoesNotStopTheNextBatch) {
  // As a close during the work leaves it.
  engine::ClothManager::Instance().RequestStop();
  WatchedWindow window(1);
  window.m_requests = demoRequests_;
  settings::m_hSwapWnd = 0;
  platform::WindowHandle receiver = 0;
  platform::WindowHandle handle = 0;
  const framework::INT_PTR result = RunModal(window, [&] {
    receiver = settings::m_hSwapWnd.load();
    handle = window.m_hWnd;
    ASSERT_TRUE(WaitForWorker(window));
    ClickCentre(window.m_btnClose);
  });
  EXPECT_EQ(result, 1);
  // The engine reported to this window.
  EXPECT_NE(receiver, 0u);
  EXPECT_EQ(receiver, handle);
  for (const engine::ClothSwapRequest& request : demoRequests_) {
    ExpectApplied(request);
  }
}

TEST_F(ProgressCloseTest, KeysDoNotEndTheWork) {
  StartServer("limit_rate 1m;");
  MakeArchive(server_->root() + "slow_0404.zip", "slow.upk", net_testing::PatternBytes(16 << 20));
  WatchedWindow window(1);
  window.m_requests = {SlowPack(), demoRequests_[0]};
  bool keysIgnored = false;
  bool enterSeen = false;
  const framework::INT_PTR result = RunModal(window, [&] {
    ASSERT_TRUE(framework::PumpUntil([&] { return !window.downloadPositions.empty(); }, 20000));
    window.SetForegroundWindow();
    for (const KeySym key : {XK_Return, XK_KP_Enter, XK_Escape, XK_space}) {
      gui_test::PressKey(key);
    }
    framework::PumpFor(200);
    keysIgnored = !window.IsClosing() && !window.HasEnded();
    // Control: the same Enter, once the window lets it through, reaches the focused close
    // button; a close that way takes the same road as any other.
    window.SetSwallowKeys(true, true, false);
    gui_test::PressKey(XK_Return);
    enterSeen = window.IsClosing() || window.HasEnded();
    framework::PumpUntil([&] { return window.HasEnded(); }, 20000);
  });
  EXPECT_TRUE(keysIgnored);
  EXPECT_TRUE(enterSeen);
  EXPECT_EQ(result, 2);
  ExpectUntouched(demoRequests_[0]);
}

TEST_F(ProgressCloseTest, TheWindowManagersCloseTakesTheSameRoad) {
  StartServer("limit_rate 1m;");
  MakeArchive(server_->root() + "slow_0404.zip", "slow.upk", net_testing::PatternBytes(16 << 20));
  WatchedWindow window(1);
  window.m_requests = {SlowPack(), demoRequests_[0]};
  bool waited = false;
  const framework::INT_PTR result = RunModal(window, [&] {
    ASSERT_TRUE(framework::PumpUntil([&] { return !window.downloadPositions.empty(); }, 20000));
    // What the window manager's close button sends.
    window.SendMessage(framework::WM_CLOSE);
    waited = window.IsClosing() && !window.m_btnClose.IsWindowEnabled();
    framework::PumpUntil([&] { return window.HasEnded(); }, 20000);
  });
  EXPECT_TRUE(waited);
  EXPECT_EQ(result, 2);
  ExpectUntouched(demoRequests_[0]);
}

}  // namespace
