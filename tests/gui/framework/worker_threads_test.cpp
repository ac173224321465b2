#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "framework/dialog.h"
#include "framework/message_box.h"
#include "framework/threads.h"
#include "gui_test_helpers.h"
#include "platform/window_messages.h"

namespace {

using namespace framework;
using gui_test::GuiTest;

constexpr UINT kTick = WM_USER + 20;
constexpr UINT kPosted = WM_USER + 21;

constexpr resources::ControlTemplate kControls[] = {
    {1, "Button", "OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 10, 60, 50, 14},
};
constexpr resources::DialogTemplate kForm{9401,     WS_POPUP | WS_VISIBLE, 160, 80, "Workers",
                                          kControls};

// Counts the ticks workers send, the posted messages and the paints the toolkit asks for.
class CountingDialog : public CDialog {
 public:
  CountingDialog() { InitModalIndirect(&kForm); }
  std::atomic<int> ticks{0};
  int posted = 0;
  int paints = 0;
  std::thread::id handledOn;
  std::function<void(CountingDialog&)> onInit;

  bool OnInitDialog() override {
    CDialog::OnInitDialog();
    if (onInit) {
      onInit(*this);
    }
    return true;
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    switch (message) {
      case kTick: {
        // As long as a real progress handler takes, so that the senders are always queued
        // again before the window is done with one.
        const auto busyUntil = std::chrono::steady_clock::now() + std::chrono::microseconds(300);
        while (std::chrono::steady_clock::now() < busyUntil) {
        }
        ++ticks;
        handledOn = std::this_thread::get_id();
        Invalidate();
        return static_cast<LRESULT>(wParam) + 1;
      }
      case kPosted:
        ++posted;
        return 0;
      case WM_PAINT:
        ++paints;
        break;
      default:
        break;
    }
    return CDialog::WindowProc(message, wParam, lParam);
  }
};

class WorkerThreadsTest : public GuiTest {};

TEST_F(WorkerThreadsTest, WindowKeepsRepaintingUnderAFloodOfSentMessages) {
  CountingDialog dialog;
  ASSERT_TRUE(dialog.CreateIndirect(&kForm));
  dialog.ShowWindow(SW_SHOW);
  gui_test::WaitShown(dialog);
  const HWND window = dialog.m_hWnd;
  std::atomic<bool> stop{false};
  std::vector<std::thread> workers;
  for (int i = 0; i < 3; ++i) {
    workers.emplace_back([&] {
      while (!stop) {
        platform::SendMessage(window, kTick, 0, 0);
      }
    });
  }
  // Let the flood start, then count the paints it lets through.
  PumpUntil([&] { return dialog.ticks > 50; }, 2000);
  const int paintsBefore = dialog.paints;
  const int ticksBefore = dialog.ticks;
  PumpFor(1000);
  const int paintsDuring = dialog.paints - paintsBefore;
  const int ticksDuring = dialog.ticks - ticksBefore;
  stop = true;
  // The workers may be blocked in a send; answer them until they have all gone.
  std::atomic<int> ended{0};
  for (std::thread& worker : workers) {
    std::thread([&worker, &ended] {
      worker.join();
      ++ended;
    }).detach();
  }
  PumpUntil([&] { return ended == 3; }, 5000);
  EXPECT_GT(ticksDuring, 100);  // the flood went on the whole time
  EXPECT_GE(paintsDuring, 10);
}

TEST_F(WorkerThreadsTest, WaitingForAWorkerAnswersItsSendsButLeavesPostedMessagesQueued) {
  CountingDialog dialog;
  ASSERT_TRUE(dialog.CreateIndirect(&kForm));
  const HWND window = dialog.m_hWnd;
  std::vector<LRESULT> answers;
  bool postedDuringWait = true;
  {
    CWorkerThread worker([&] {
      platform::PostMessage(window, kPosted, 0, 0);
      for (int i = 0; i < 5; ++i) {
        answers.push_back(platform::SendMessage(window, kTick, static_cast<WPARAM>(i), 0));
      }
    });
    EXPECT_TRUE(worker.Wait());
    EXPECT_TRUE(worker.IsFinished());
    postedDuringWait = dialog.posted != 0;
  }
  EXPECT_EQ(answers, (std::vector<LRESULT>{1, 2, 3, 4, 5}));
  EXPECT_EQ(dialog.handledOn, std::this_thread::get_id());
  EXPECT_FALSE(postedDuringWait);
  // The posted message was only left for the loop, not lost.
  EXPECT_TRUE(PumpUntil([&] { return dialog.posted == 1; }, 2000));
}

TEST_F(WorkerThreadsTest, WaitingRunsOutOfTimeWhileTheConditionDoesNotHold) {
  std::atomic<bool> release{false};
  CWorkerThread worker([&] {
    while (!release) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(worker.Wait(150));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
  EXPECT_FALSE(worker.IsFinished());
  release = true;
  EXPECT_TRUE(WaitWhileAnswering([&] { return worker.IsFinished(); }, 5000));
}

// Not a GuiTest: the child process of a death test must not wait for the display lock its parent
// holds, and these windows are never shown.
TEST(WorkerThreadsDeathTest, UserInterfaceCallsFromAWorkerStopTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ASSERT_TRUE(InitFramework());
  static constexpr resources::DialogTemplate kHidden{9402, WS_POPUP, 160, 80, "Hidden", kControls};
  const struct {
    const char* call;
    std::function<void(CountingDialog&)> action;
  } cases[] = {{"EndDialog", [](CountingDialog& d) { d.EndDialog(IDOK); }},
               {"SetTimer", [](CountingDialog& d) { d.SetTimer(1, 10); }},
               {"InvalidateRect", [](CountingDialog& d) { d.Invalidate(); }}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    EXPECT_DEATH(
        {
          CountingDialog dialog;
          dialog.CreateIndirect(&kHidden);
          std::thread([&] { c.action(dialog); }).join();
        },
        std::string(c.call) + " called outside the user-interface thread");
  }
  // The same calls on the user-interface thread are fine.
  CountingDialog dialog;
  ASSERT_TRUE(dialog.CreateIndirect(&kHidden));
  for (const auto& c : cases) {
    c.action(dialog);
  }
  EXPECT_TRUE(dialog.HasEnded());
}

TEST_F(WorkerThreadsTest, ModalDialogWithoutParentIsOwnedByTheMainWindow) {
  CountingDialog main;
  ASSERT_TRUE(main.CreateIndirect(&kForm));
  main.ShowWindow(SW_SHOW);
  for (const bool withMain : {false, true}) {
    SCOPED_TRACE(withMain);
    SetMainWnd(withMain ? &main : nullptr);
    CountingDialog prompt;
    CWnd* owner = &prompt;
    prompt.onInit = [&owner](CountingDialog& self) {
      owner = self.GetOwner();
      self.EndDialog(IDOK);
    };
    EXPECT_EQ(prompt.DoModal(), IDOK);
    EXPECT_EQ(owner, withMain ? &main : nullptr);
  }
  // The plain message box stays above the main window as well.
  std::string ownerTitle = "none";
  main.SetWindowText("Main window");
  gui_test::RunLater(200, [&] {
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item; item = item->next) {
      if (GTK_IS_MESSAGE_DIALOG(item->data)) {
        GtkWindow* parent = gtk_window_get_transient_for(GTK_WINDOW(item->data));
        ownerTitle = parent ? gtk_window_get_title(parent) : "";
        gtk_dialog_response(GTK_DIALOG(item->data), GTK_RESPONSE_OK);
      }
    }
    g_list_free(windows);
  });
  EXPECT_EQ(MessageBox(nullptr, "text", "caption"), IDOK);
  EXPECT_EQ(ownerTitle, "Main window");
  SetMainWnd(nullptr);
}

}  // namespace
