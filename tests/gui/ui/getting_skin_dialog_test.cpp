/*
 * Drives the update dialog modally against a generated demo world served by a local peer, and
 * checks what it shows and how it closes. The fixture builds the world and points the engine's
 * process-wide update settings at the served index before any dialog runs. Checks made while a
 * dialog is open run in timer callbacks inside its modal loop and only copy values into locals;
 * the test asserts on those after DoModal returns. One test lets a quick update finish by itself.
 * The other feeds status and download messages by hand while a slow server keeps the real update
 * busy, then closes the dialog with a real click.
 */
#include "ui/getting_skin_dialog.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "../framework/gui_test_helpers.h"
#include "engine/cloth_manager.h"
#include "net/http_download.h"
#include "platform/window_messages.h"
#include "settings/process_values.h"
#include "support/crypto/file_md5.h"
#include "support/net_peers.h"
#include "support/service_peer.h"
#include "support/temp_folder.h"

namespace {

using namespace framework;
using Clock = std::chrono::steady_clock;

// Gives the wall time since start in fractional milliseconds; the steady clock keeps the
// measurement unaffected by changes to the system clock.
double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A demo world served by vestra-server, the program folder in the world, and the start-up
// values pointing the engine at them.
class GettingSkinDialogTest : public gui_test::GuiTest {
 protected:
  // The order matters: PointAt hashes the world's server/PACKHASH, so the world with its 30 files
  // must exist first, and the server peer must be serving that folder before its base URL can be
  // known.
  void SetUp() override {
    GuiTest::SetUp();
    const testing_support::RunResult made =
        testing_support::RunProgram({VESTRA_DEMO_WORLD_PROGRAM, "--files", "30", m_world});
    ASSERT_EQ(made.exitCode, 0);
    std::filesystem::create_directories(home());
    setenv("VESTRA_HOME", home().c_str(), 1);
    m_server = std::make_unique<testing_support::ServicePeer>(m_world + "server");
    ASSERT_TRUE(m_server->started());
    PointAt(m_server->base());
    settings::g_strGamePath = m_world + "game/tcls/launcher.exe";
  }
  // Stops the server peer and removes the home override, so the next test starts again from
  // SetUp's values.
  void TearDown() override {
    m_server.reset();
    unsetenv("VESTRA_HOME");
  }

  // Aims every URL the update reads at base, and takes the expected MD5 from the world's own
  // index. The second test calls this again to redirect to a slow server; the MD5 still comes from
  // the world's copy.
  void PointAt(const std::string& base) {
    settings::m_strModuleListCfgFileURL = base + "PACKHASH";
    settings::m_strModuleListCfgFileMD5 = support::FileMd5(m_world + "server/PACKHASH");
    settings::m_strModuleFileDownBaseURL = base;
    settings::g_strDownloadBaseUrl = base;
  }

  std::string home() const { return m_world + "home/"; }
  std::string world() const { return m_world; }

  static std::string Text(CGettingSKinDialog& dialog, int id) {
    CWnd* item = dialog.GetDlgItem(id);
    return item ? item->GetWindowText() : "<none>";
  }

 private:
  testing_support::TempFolder m_folder;
  // Initialised from m_folder, which is declared above it and so is constructed first; swapping
  // the two declarations would read an unconstructed folder.
  std::string m_world = m_folder / "world/";
  std::unique_ptr<testing_support::ServicePeer> m_server;
};

TEST_F(GettingSkinDialogTest, QuickUpdateStaysUpTheMinimumTimeThenClosesByItself) {
  CGettingSKinDialog dialog;
  bool sawDone = false;
  std::string status;
  int position = -1;
  bool pictureAnimating = false;
  HWND registered = 0;
  // After 50 ms and inside the modal loop, the handle registered for list updates is read while
  // the update still runs. The loop is then pumped for up to 2.5 s until the percent text reads
  // 100%.
  gui_test::RunLater(50, [&] {
    registered = settings::m_hListUpdateWnd;
    pictureAnimating = dialog.m_picture.IsAnimating();
    sawDone =
        PumpUntil([&] { return Text(dialog, CGettingSKinDialog::kPercentTextId) == "100%"; }, 2500);
    status = Text(dialog, CGettingSKinDialog::kStatusTextId);
    position = dialog.m_progress.GetPos();
  });
  const Clock::time_point start = Clock::now();
  // DoModal returns 0 when the dialog closes itself, unlike the IDCANCEL the close button gives in
  // the next test.
  EXPECT_EQ(dialog.DoModal(), 0);
  const double elapsed = MillisecondsSince(start);
  EXPECT_TRUE(sawDone);
  EXPECT_EQ(status, "正在加载服装信息");
  EXPECT_EQ(position, 100);
  EXPECT_TRUE(pictureAnimating);
  EXPECT_NE(registered, 0u);
  // The registration is cleared once the dialog is gone.
  EXPECT_EQ(settings::m_hListUpdateWnd.load(), 0u);
  // The dialog stays up for at least 3 s even though this update finishes sooner; closing under 6
  // s shows it then closed without any input.
  EXPECT_GE(elapsed, 3000);
  EXPECT_LT(elapsed, 6000);
  // The update itself ran: the pack index is in the program folder.
  EXPECT_EQ(testing_support::ReadBytes(home() + "PACKHASH"),
            testing_support::ReadBytes(world() + "server/PACKHASH"));
}

TEST_F(GettingSkinDialogTest, StatusAndDownloadMessagesMoveTheBarAndTexts) {
  // A large index behind a slow server keeps the update's first download running.
  net_testing::NginxPeer slow("limit_rate 16k;");
  ASSERT_TRUE(slow.started());
  // 4 << 20 is 4,194,304 bytes, and at 16k per second that is about 256 s of download. This is far
  // longer than the test, so the worker is still busy at the click.
  testing_support::WriteBytes(slow.root() + "PACKHASH", net_testing::PatternBytes(4 << 20));
  PointAt(slow.url(""));
  CGettingSKinDialog dialog;
  // Each row is sent once, and the bar, status and percent it expects are read right after it.
  // percentOrDone and phaseOrTotal fill either the message's WPARAM and LPARAM or a download
  // record's done and total sizes.
  struct Step {
    UINT message;
    int percentOrDone;
    int phaseOrTotal;
    int position;
    const char* status;
    const char* percent;
  };
  // Download progress records are read as done and total sizes; the bar moves by phase.
  const Step steps[] = {
      {platform::WM_PACK_UPDATE_STATUS, 5, 1, 5, "正在更新服装列表", "5%"},
      {platform::WM_DOWNLOAD_PROGRESS, 100, 100, 10, "正在更新服装列表", "5%"},
      {platform::WM_DOWNLOAD_PROGRESS, 7, 0, 10, "正在更新服装列表", "5%"},
      {platform::WM_PACK_UPDATE_STATUS, 30, 2, 30, "正在更新服装文件", "30%"},
      {platform::WM_DOWNLOAD_PROGRESS, 1, 2, 40, "正在更新服装文件", "30%"},
      {platform::WM_DOWNLOAD_PROGRESS, 2, 2, 50, "正在更新服装文件", "30%"},
      {platform::WM_PACK_UPDATE_STATUS, 50, 7, 50, "", "50%"},
      {platform::WM_DOWNLOAD_PROGRESS, 1, 2, 0, "", "50%"},
      {platform::WM_PACK_UPDATE_STATUS, 60, 3, 60, "正在加载服装信息", "60%"},
  };
  std::string failures;
  bool sameSeenKept = false;
  bool workerRanAtClick = false;
  double closeClicked = 0;
  Clock::time_point clickTime;
  gui_test::RunLater(200, [&] {
    gui_test::WaitShown(dialog);
    // Traced by the rows: phase 1 at 5% sets the bar to 5, and a full 100/100 download moves it to
    // 10. A total of 0 leaves the bar at 10. Phase 2 at 30% spans 30 to 50, so 1/2 gives 40 and
    // 2/2 gives 50. Phase 7 empties the status text, and a download during it puts the bar at 0.
    // Download messages never change the percent text.
    for (const Step& step : steps) {
      // The record lives on this stack frame; SendMessage is synchronous, so the pointer passed in
      // LPARAM stays valid for the whole handler.
      DownloadProgress record;
      record.doneSize = step.percentOrDone;
      record.totalSize = step.phaseOrTotal;
      if (step.message == platform::WM_DOWNLOAD_PROGRESS) {
        dialog.SendMessage(step.message, 2, reinterpret_cast<LPARAM>(&record));
      } else {
        dialog.SendMessage(step.message, static_cast<WPARAM>(step.percentOrDone),
                           step.phaseOrTotal);
      }
      const std::string status = Text(dialog, CGettingSKinDialog::kStatusTextId);
      const std::string percent = Text(dialog, CGettingSKinDialog::kPercentTextId);
      // Mismatches are collected rather than asserted, so one failure message lists every wrong
      // row with its actual bar, status and percent.
      if (dialog.m_progress.GetPos() != step.position || status != step.status ||
          percent != step.percent) {
        failures += std::to_string(step.percentOrDone) + "/" + std::to_string(step.phaseOrTotal) +
                    ": " + std::to_string(dialog.m_progress.GetPos()) + " " + status + " " +
                    percent + "\n";
      }
    }
    // The same phase again leaves the status line as it is.
    dialog.GetDlgItem(CGettingSKinDialog::kStatusTextId)->SetWindowText("kept");
    dialog.SendMessage(platform::WM_PACK_UPDATE_STATUS, 61, 3);
    sameSeenKept = Text(dialog, CGettingSKinDialog::kStatusTextId) == "kept";
    // The update is still downloading; a real click on close ends it.
    const CPoint close = gui_test::ScreenPoint(dialog, 353 + 15, 1 + 12);
    // Read just before the click, so the later check shows the close interrupted a running worker
    // rather than a finished one.
    workerRanAtClick = dialog.m_pWorker && !dialog.m_pWorker->IsFinished();
    clickTime = Clock::now();
    gui_test::ClickAt(close.x, close.y);
    closeClicked = 1;
  });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  const double afterClick = MillisecondsSince(clickTime);
  EXPECT_EQ(failures, "");
  EXPECT_TRUE(sameSeenKept);
  EXPECT_TRUE(workerRanAtClick);
  EXPECT_EQ(closeClicked, 1);
  // The worker was stopped and joined, not left to its download's own time-out.
  EXPECT_LT(afterClick, 3000);
  EXPECT_EQ(dialog.m_pWorker, nullptr);
  // Closing by the button also clears the list-update registration.
  EXPECT_EQ(settings::m_hListUpdateWnd.load(), 0u);
  // The stop does not outlive the window: the main window's swaps may download again.
  EXPECT_FALSE(engine::ClothManager::Instance().IsStopRequested());
}

}  // namespace
