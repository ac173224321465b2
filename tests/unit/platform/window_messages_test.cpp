/*
 * Exercises the platform message layer through message windows, each created on a thread with a
 * procedure that SendMessage, PostMessage, RunMessageLoop and the drain helpers deliver to. A send
 * from the owning thread calls the procedure directly. A send from another thread blocks until the
 * owner pumps, then returns the procedure's result. The tests also check that a sender blocked in
 * a send still handles sends aimed at its own thread, that posted messages keep their order, and
 * that windows end with their thread and release pending senders. Fixed and registered message
 * numbers and lookup by class and title are checked as well.
 */
#include "platform/window_messages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>
#include "support/windows_skips.h"

namespace {

using platform::LParam;
using platform::LResult;
using platform::WindowHandle;
using platform::WParam;

// Private message numbers just above kWmUser, so each procedure can tell the test's own requests
// apart from kWmClose.
constexpr uint32_t kAsk = platform::kWmUser + 1;
constexpr uint32_t kAskBack = platform::kWmUser + 2;

// Pins the numeric values of the shared constants; 0x400 is 1024, so the three status messages sit
// at kWmUser plus 102, 103 and 104.
TEST(WindowMessages, MessageNumbersAreFixed) {
  EXPECT_EQ(platform::kWmUser, 0x400u);
  EXPECT_EQ(platform::WM_PACK_UPDATE_STATUS, 1126u);
  EXPECT_EQ(platform::WM_DOWNLOAD_PROGRESS, 1127u);
  EXPECT_EQ(platform::WM_SWAP_STATUS, 1128u);
}

// For kAsk the procedure returns wParam plus lParam, so 40 + 2 gives 42, and seenOn proves it ran
// on the calling thread instead of being queued.
TEST(WindowMessages, SameThreadSendCallsTheProcedureDirectly) {
  std::thread::id seenOn;
  WindowHandle window = platform::CreateMessageWindow(
      [&](WindowHandle, uint32_t message, WParam wParam, LParam lParam) -> LResult {
        seenOn = std::this_thread::get_id();
        return message == kAsk ? static_cast<LResult>(wParam) + lParam : -1;
      });
  ASSERT_NE(window, 0u);
  EXPECT_TRUE(platform::IsWindow(window));
  EXPECT_EQ(platform::SendMessage(window, kAsk, 40, 2), 42);
  EXPECT_EQ(seenOn, std::this_thread::get_id());
  EXPECT_TRUE(platform::DestroyMessageWindow(window));
  // Once destroyed, the handle stays dead: SendMessage yields 0 without calling the procedure,
  // PostMessage reports false, and a second destroy reports false.
  EXPECT_FALSE(platform::IsWindow(window));
  EXPECT_EQ(platform::SendMessage(window, kAsk, 1, 1), 0);
  EXPECT_FALSE(platform::PostMessage(window, kAsk, 1, 1));
  EXPECT_FALSE(platform::DestroyMessageWindow(window));
}

// Each of the worker's five sends blocks until the main thread, inside RunMessageLoop, runs the
// procedure; wParam 1 to 5 doubled gives 2, 4, 6, 8, 10 in send order. The worker then posts
// kWmClose, whose handler posts quit code 7, and that code is what RunMessageLoop returns.
TEST(WindowMessages, CrossThreadSendRunsOnTheOwnerAndReturnsItsResult) {
  std::thread::id owner = std::this_thread::get_id();
  std::atomic<bool> ranOnOwner{false};
  WindowHandle window = platform::CreateMessageWindow(
      [&](WindowHandle, uint32_t message, WParam wParam, LParam) -> LResult {
        if (message == platform::kWmClose) {
          platform::PostQuitMessage(7);
          return 0;
        }
        ranOnOwner = std::this_thread::get_id() == owner;
        return static_cast<LResult>(wParam) * 2;
      });
  // Only the worker touches results until the join, so no lock is needed before the main thread
  // reads it.
  std::vector<LResult> results;
  std::thread worker([&] {
    for (WParam value = 1; value <= 5; ++value) {
      results.push_back(platform::SendMessage(window, kAsk, value, 0));
    }
    platform::PostMessage(window, platform::kWmClose, 0, 0);
  });
  EXPECT_EQ(platform::RunMessageLoop(), 7);
  worker.join();
  // Every call overwrites ranOnOwner, so true here shows that the last send ran on the owning
  // thread.
  EXPECT_TRUE(ranOnOwner);
  EXPECT_EQ(results, (std::vector<LResult>{2, 4, 6, 8, 10}));
  platform::DestroyMessageWindow(window);
}

// The window's thread sends to its worker's window while the worker waits in a send to it;
// the worker must handle that message while it waits.
TEST(WindowMessages, AWaitingSenderHandlesMessagesSentToItsThread) {
  std::promise<WindowHandle> workerWindowReady;
  // Stored before the worker starts, then read by the worker as the target of its send.
  std::atomic<WindowHandle> uiWindow{0};
  uiWindow = platform::CreateMessageWindow(
      [&](WindowHandle, uint32_t message, WParam wParam, LParam) -> LResult {
        if (message == kAsk) {
          // Ask the worker back while the worker is blocked in its send to us.
          WindowHandle workerWindow = static_cast<WindowHandle>(wParam);
          // This nested send can only finish if the worker, still blocked in its own send, handles
          // incoming sends while it waits. The worker's procedure returns 100, and adding 1 here
          // gives the 101 checked below.
          return platform::SendMessage(workerWindow, kAskBack, 0, 0) + 1;
        }
        if (message == platform::kWmClose) {
          platform::PostQuitMessage(0);
        }
        return 0;
      });
  LResult answer = 0;
  std::thread worker([&] {
    WindowHandle workerWindow = platform::CreateMessageWindow(
        [](WindowHandle, uint32_t, WParam, LParam) -> LResult { return 100; });
    // The worker's window handle travels in wParam. Without nested-send handling, this call and
    // the main thread's send back would wait on each other forever.
    answer = platform::SendMessage(uiWindow, kAsk, workerWindow, 0);
    platform::PostMessage(uiWindow, platform::kWmClose, 0, 0);
  });
  platform::RunMessageLoop();
  worker.join();
  EXPECT_EQ(answer, 101);
  platform::DestroyMessageWindow(uiWindow);
}

// Three posts are queued first, then another thread sends the value 99. The send may land anywhere
// in the order, but filtering it out must leave the posts as 1, 2, 3.
TEST(WindowMessages, PostedMessagesKeepTheirOrderBesideASend) {
  std::vector<WParam> order;
  WindowHandle window =
      platform::CreateMessageWindow([&](WindowHandle, uint32_t, WParam wParam, LParam) -> LResult {
        order.push_back(wParam);
        return 0;
      });
  for (WParam value = 1; value <= 3; ++value) {
    platform::PostMessage(window, kAsk, value, 0);
  }
  std::thread sender([&] { platform::SendMessage(window, kAsk, 99, 0); });
  // The send may reach the queue before, between or after the posts; keep pumping until every
  // message was handled, then let the sender go.
  while (order.size() < 4) {
    // Blocks until something arrives or the bound of 50 runs out, so the loop sleeps instead of
    // spinning between drains.
    platform::WaitForThreadMessage(50);
    platform::DrainThreadMessages();
  }
  // Joined only after all four were handled, because the sender stays blocked until its send is
  // answered.
  sender.join();
  ASSERT_EQ(order.size(), 4u);
  std::vector<WParam> posted;
  for (WParam value : order) {
    if (value != 99) {
      posted.push_back(value);
    }
  }
  EXPECT_EQ(posted, (std::vector<WParam>{1, 2, 3}));
  platform::DestroyMessageWindow(window);
}

// Why the next test is skipped in the Windows build.
constexpr const char* kQuitComesLastOnWindows =
    "Windows hands out a posted quit only once no other posted message waits, and has no wake "
    "callback: its own loop is the foreign loop there";

// A hand-driven loop stands in for the message loop. The wake callback fires when another thread
// posts, and the test then drains the queue itself.
TEST(WindowMessages, WakeCallbackLetsAForeignLoopDrainTheQueue) {
  SKIP_ON_WINDOWS(kQuitComesLastOnWindows);
  std::atomic<int> wakes{0};
  std::promise<void> woken;
  platform::SetThreadWakeCallback([&] {
    // wakes++ returns the old value, so only the first wake sets the promise; a second set_value
    // on the same promise would throw.
    if (wakes++ == 0) {
      woken.set_value();
    }
  });
  int handled = 0;
  WindowHandle window = platform::CreateMessageWindow(
      [&](WindowHandle, uint32_t, WParam, LParam) -> LResult { return ++handled; });
  std::thread poster([&] { platform::PostMessage(window, kAsk, 0, 0); });
  woken.get_future().wait();
  poster.join();
  // True means no quit was met; the one posted message ran, so handled is 1.
  EXPECT_TRUE(platform::DrainThreadMessages());
  EXPECT_EQ(handled, 1);
  EXPECT_GE(wakes.load(), 1);

  // With the quit posted ahead of another message, the drain stops at the quit. It returns false,
  // stores 3 in exitCode and leaves the later post queued, so handled stays 1 until the next drain
  // runs it and reaches 2.
  platform::PostQuitMessage(3);
  platform::PostMessage(window, kAsk, 0, 0);
  int exitCode = 0;
  EXPECT_FALSE(platform::DrainThreadMessages(&exitCode));
  EXPECT_EQ(exitCode, 3);
  EXPECT_EQ(handled, 1);
  EXPECT_TRUE(platform::DrainThreadMessages());
  EXPECT_EQ(handled, 2);
  // Cleared so the callback cannot fire after the locals it captures are gone.
  platform::SetThreadWakeCallback(nullptr);
  platform::DestroyMessageWindow(window);
}

// The owner thread creates the window and never pumps, so the main thread may not destroy it and a
// send from a third thread stays blocked. When the owner thread ends, its window goes with it and
// the blocked send returns 0.
TEST(WindowMessages, WindowsEndWithTheirThreadAndReleaseWaitingSenders) {
  std::promise<WindowHandle> created;
  std::promise<void> letGo;
  std::shared_future<void> letGoFuture = letGo.get_future().share();
  std::thread owner([&] {
    created.set_value(platform::CreateMessageWindow(
        [](WindowHandle, uint32_t, WParam, LParam) -> LResult { return 5; }));
    letGoFuture.wait();
  });
  WindowHandle window = created.get_future().get();
  EXPECT_TRUE(platform::IsWindow(window));
  EXPECT_FALSE(platform::DestroyMessageWindow(window));  // another thread's window
  // The owner never pumps, so this send is pending when the owner ends.
  std::future<LResult> pending =
      std::async(std::launch::async, [&] { return platform::SendMessage(window, kAsk, 0, 0); });
  // No answer within 100 ms shows the send is really blocked rather than already handled.
  EXPECT_EQ(pending.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  letGo.set_value();
  owner.join();
  // The thread's end released the sender with 0, not with the procedure's 5.
  EXPECT_EQ(pending.get(), 0);
  EXPECT_FALSE(platform::IsWindow(window));
}

// Lookup finds only windows given an identity through SetWindowIdentity. Names match regardless of
// letter case, class and title must both match, and empty names find nothing. A destroyed window
// is no longer found and cannot take a new identity.
TEST(WindowMessages, OwnWindowsAreFoundByClassAndTitleWhileTheyLive) {
  const platform::WindowHandle plain = platform::CreateMessageWindow(
      [](platform::WindowHandle, uint32_t, platform::WParam, platform::LParam) { return 0; });
  const platform::WindowHandle shown = platform::CreateMessageWindow(
      [](platform::WindowHandle, uint32_t, platform::WParam, platform::LParam) { return 0; });
  ASSERT_NE(plain, 0u);
  ASSERT_NE(shown, 0u);
  EXPECT_EQ(platform::FindOwnWindow("", ""), 0u);
  ASSERT_TRUE(platform::SetWindowIdentity(shown, "VestraClass", "Title"));
  EXPECT_EQ(platform::FindOwnWindow("vestraclass", "TITLE"), shown);
  EXPECT_EQ(platform::FindOwnWindow("VestraClass", "Other"), 0u);
  EXPECT_EQ(platform::FindOwnWindow("Other", "Title"), 0u);
  ASSERT_TRUE(platform::DestroyMessageWindow(shown));
  EXPECT_EQ(platform::FindOwnWindow("VestraClass", "Title"), 0u);
  EXPECT_FALSE(platform::SetWindowIdentity(shown, "VestraClass", "Title"));
  EXPECT_TRUE(platform::DestroyMessageWindow(plain));
}

// A registered number lies in the registered range and differs between names. Its name matches
// regardless of letter case, and it is the same on another thread; an empty name gets 0.
TEST(WindowMessages, RegisteredMessagesAreStablePerName) {
  uint32_t tray = platform::RegisterWindowMessage("TrayIconMessage");
  uint32_t cancel = platform::RegisterWindowMessage("CancelCheckedRadio");
  EXPECT_GE(tray, platform::kFirstRegisteredMessage);
  EXPECT_LE(tray, platform::kLastRegisteredMessage);
  EXPECT_NE(tray, cancel);
  EXPECT_EQ(platform::RegisterWindowMessage("trayiconmessage"), tray);
  std::thread other([&] { EXPECT_EQ(platform::RegisterWindowMessage("TrayIconMessage"), tray); });
  other.join();
  EXPECT_EQ(platform::RegisterWindowMessage(""), 0u);
}

}  // namespace
