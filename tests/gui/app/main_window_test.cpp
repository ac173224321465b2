/*
 * Drives the main window CVestraDlg inside the test process to check its layout, the close button
 * under each close setting, the game start, the system menu's About item, a hand-off close held
 * while a progress window is open, and a show request sent by native window id. Each test builds
 * the window, runs it modally through RunMain and does its work in an action that runs inside that
 * modal loop. RunLater schedules checks that fire inside the nested dialogs or message boxes the
 * action opens; those checks find the dialogs by title and end them. SetUp and TearDown set and
 * reset the process-wide settings the window reads, so each test starts from the same state.
 */
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "../ui/ui_test_helpers.h"
#include "app/vestra_dlg.h"
#include "bridge/web_dlg.h"
#include "framework/menu.h"
#include "framework/message_box.h"
#include "framework/window_state.h"
#include "platform/window_messages.h"
#include "settings/process_values.h"
#include "support/temp_folder.h"
#include "ui/close_setting_dlg.h"

namespace {

using namespace framework;
using gui_test::RunLater;
using ui_test::ClickCentre;
using ui_test::kStillOpen;

// The main window in this process, with its program folder and Config.ini in a temporary folder
// and the upgrade check pointed at a port where nothing listens, so that it ends at once.
class MainWindowTest : public ui_test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // VESTRA_HOME and g_strAppDir both point to the temporary folder, so that folder is the
    // window's program folder.
    setenv("VESTRA_HOME", folder_.path().c_str(), 1);
    // Port 1 has no listener on the local host, so the upgrade check fails at once instead of
    // waiting on the network.
    setenv("VESTRA_SERVICE_URL", "http://127.0.0.1:1/Interfaces/AloneToolVer.aspx", 1);
    settings::g_strAppDir = folder_.path();
    settings::g_bHostedLaunch = false;
  }
  void TearDown() override {
    // These globals outlive each test; hosted launch and the progress window handle are reset so
    // that a test that changed them, or stopped midway, cannot affect the next one.
    settings::g_bHostedLaunch = false;
    settings::m_hSwapWnd = 0;
    unsetenv("VESTRA_SERVICE_URL");
    unsetenv("VESTRA_HOME");
    UiTest::TearDown();
  }

  // Runs the main window modally; the action runs inside its loop once it is on the screen.
  static INT_PTR RunMain(CVestraDlg& main, std::function<void()> action) {
    return ui_test::RunModal(main, std::move(action));
  }
};

// One of our top-level dialogs by its title, or null.
CWnd* OwnDialog(const char* title) {
  return CWnd::FromHandle(platform::FindOwnWindow(kClassDialog, title));
}

CRect ChildRect(CWnd& child) {
  // Window rects are in screen coordinates; converting them into the parent's client coordinates
  // keeps the expectations independent of where the window appears.
  CRect rect;
  child.GetWindowRect(&rect);
  child.GetParent()->ScreenToClient(&rect);
  return rect;
}

TEST_F(MainWindowTest, SurfaceIsLaidOutAndHostedLaunchEndsAboveTheStartButton) {
  // Runs both layouts. The hosted one is 61 pixels shorter (417 against 478), while the start
  // button stays at top 426, so the button lies inside the full client area and below the hosted
  // one.
  for (const bool hosted : {false, true}) {
    SCOPED_TRACE(hosted);
    settings::g_bHostedLaunch = hosted;
    CVestraDlg main;
    CRect client;
    CRect close;
    CRect minimise;
    CRect set;
    CRect start;
    CRect corner;
    CRect page;
    std::string title;
    uint32_t headerPixel = 0;
    uint32_t bodyPixel = 0;
    RunMain(main, [&] {
      main.GetClientRect(&client);
      close = ChildRect(main.m_btnClose);
      minimise = ChildRect(main.m_btnMin);
      set = ChildRect(main.m_btnSet);
      start = ChildRect(main.m_btnStartGame);
      corner = ChildRect(main.m_explorer);
      // A missing page child gives an empty rect, which then fails the page expectation instead of
      // being dereferenced.
      page = main.m_pWebDlg ? ChildRect(*main.m_pWebDlg) : CRect{};
      title = main.GetWindowText();
      const Image picture = main.PrintClient();
      // The mask drops the top byte, so only the colour channels are compared.
      headerPixel = picture.GetPixel(400, 50) & 0xFFFFFF;
      bodyPixel = picture.GetPixel(400, 200) & 0xFFFFFF;
      main.EndDialog(IDOK);
    });
    EXPECT_EQ(client.Width(), 821);
    EXPECT_EQ(client.Height(), hosted ? 417 : 478);
    EXPECT_EQ(close, (CRect{789, 2, 819, 27}));
    EXPECT_EQ(minimise, (CRect{757, 2, 787, 27}));
    EXPECT_EQ(set, (CRect{727, 2, 757, 27}));
    EXPECT_EQ(corner, (CRect{0, 0, 1, 1}));
    EXPECT_EQ(page, (CRect{2, 91, 819, 414}));
    EXPECT_EQ(start.left, 694);
    EXPECT_EQ(start.top, 426);
    EXPECT_GT(start.Width(), 0);
    // The start button is reachable only in the full layout.
    EXPECT_EQ(client.Intersect(start).IsRectEmpty(), hosted);
    EXPECT_EQ(title, "Vestra");
    // The dark header band above the light page area.
    EXPECT_NE(headerPixel, bodyPixel);
  }
}

TEST_F(MainWindowTest, CloseButtonFollowsTheCloseSettings) {
  // A null withoutAsking writes no settings and keeps the fresh state; otherwise both
  // CloseWidthOutAsking and CloseToExit are written. Only TRUE with TRUE ends the window, with
  // IDCANCEL, and without a prompt; the prompt appears whenever asking is not switched off.
  const struct {
    const char* withoutAsking;  // nullptr: a fresh Config.ini
    const char* toExit;
    bool promptShown;
    INT_PTR result;
  } cases[] = {{nullptr, nullptr, true, kStillOpen},
               {"FALSE", "TRUE", true, kStillOpen},
               {"TRUE", "TRUE", false, IDCANCEL},
               {"TRUE", "FALSE", false, kStillOpen}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.withoutAsking ? c.withoutAsking : "fresh") << " "
                                      << (c.toExit ? c.toExit : ""));
    // Each case starts from a removed Config.ini, so settings from the previous case do not carry
    // over.
    std::filesystem::remove(settings::g_strConfigPath);
    if (c.withoutAsking) {
      settings::AppSettings::WriteSetting("CloseWidthOutAsking", c.withoutAsking);
      settings::AppSettings::WriteSetting("CloseToExit", c.toExit);
    }
    CVestraDlg main;
    bool promptShown = false;
    bool minimisedAfter = false;
    bool visibleAfter = false;
    const INT_PTR result = RunMain(main, [&] {
      // This check is scheduled before the click so that it fires about 500 ms later inside the
      // prompt's own modal loop and cancels the prompt; if no prompt opened, it finds nothing and
      // does nothing.
      RunLater(500, [&] {
        if (auto* prompt = dynamic_cast<CCloseSettingDlg*>(OwnDialog("退出提示"))) {
          promptShown = true;
          prompt->EndDialog(IDCANCEL);
        }
      });
      ClickCentre(main.m_btnClose);
      // 700 ms outlasts the 500 ms check, so promptShown is settled before the window state is
      // read.
      PumpFor(700);
      // m_hWnd is tested first because in the TRUE and TRUE case the window may already be gone.
      minimisedAfter = main.m_hWnd != 0 && main.IsIconic();
      visibleAfter = main.m_hWnd != 0 && main.IsWindowVisible();
    });
    EXPECT_EQ(promptShown, c.promptShown);
    EXPECT_EQ(result, c.result);
    if (c.withoutAsking && std::string(c.withoutAsking) == "TRUE" &&
        std::string(c.toExit) == "FALSE") {
      // Without a notification area to bring it back, the window is minimised, not hidden.
      EXPECT_TRUE(minimisedAfter);
      EXPECT_TRUE(visibleAfter);
    }
  }
}

TEST_F(MainWindowTest, ClosePromptsHideChoiceMinimisesWhenNoTrayCanBringTheWindowBack) {
  CVestraDlg main;
  bool promptShown = false;
  bool minimisedAfter = false;
  bool visibleAfter = false;
  const INT_PTR result = RunMain(main, [&] {
    RunLater(500, [&] {
      if (auto* prompt = dynamic_cast<CCloseSettingDlg*>(OwnDialog("退出提示"))) {
        promptShown = true;
        // Brought to the front so that the click lands on the prompt's OK button rather than on
        // the main window.
        prompt->SetForegroundWindow();
        // The hide choice is the one checked on a fresh Config.ini.
        ClickCentre(prompt->m_btnOK);
      }
    });
    ClickCentre(main.m_btnClose);
    PumpFor(500);
    minimisedAfter = main.IsIconic();
    visibleAfter = main.IsWindowVisible();
  });
  EXPECT_TRUE(promptShown);
  EXPECT_EQ(result, kStillOpen);
  // The window is minimised yet still visible: the hide choice does not hide it, as in the TRUE
  // and FALSE case above.
  EXPECT_TRUE(minimisedAfter);
  EXPECT_TRUE(visibleAfter);
}

// The GTK message box on the screen: its text, after which it is answered OK.
std::string AnswerMessageBox() {
  std::string text;
  // Walks every GTK top-level window; the list must be freed afterwards, but the windows in it are
  // not freed here.
  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item; item = item->next) {
    // Only visible message dialogs count. If several are shown, each is answered and the last
    // one's text is returned; with none, the result is empty.
    if (GTK_IS_MESSAGE_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data))) {
      gchar* shown = nullptr;
      g_object_get(item->data, "text", &shown, nullptr);
      text = shown ? shown : "";
      g_free(shown);
      gtk_window_present(GTK_WINDOW(item->data));
      // Return goes to the focused window, so the box is presented and given up to 2 s to take
      // focus before the key is pressed.
      PumpUntil([&] { return gtk_window_has_toplevel_focus(GTK_WINDOW(item->data)); }, 2000);
      gui_test::PressKey(XK_Return);
    }
  }
  g_list_free(windows);
  return text;
}

TEST_F(MainWindowTest, StartGameWithoutAGameLocationSaysSoThenOpensTheSettings) {
  CVestraDlg main;
  std::string message;
  bool settingsShown = false;
  RunMain(main, [&] {
    // The outer check runs at 500 ms while the message box is up. It schedules the settings check
    // 600 ms later, before answering the box, so that check fires after the answer, once the
    // settings window has opened.
    RunLater(500, [&] {
      // The settings window opens once the message box is answered.
      RunLater(600, [&] {
        if (CWnd* settingsWindow = OwnDialog("软件设置")) {
          settingsShown = true;
          static_cast<CDialog*>(settingsWindow)->EndDialog(IDCANCEL);
        }
      });
      message = AnswerMessageBox();
    });
    ClickCentre(main.m_btnStartGame);
    PumpFor(300);
    // Ends the window after the nested dialogs have been handled.
    main.EndDialog(IDOK);
  });
  EXPECT_EQ(message, "请设置正确的游戏路径!");
  EXPECT_TRUE(settingsShown);
}

TEST_F(MainWindowTest, StartGameRunsTheLauncherNamedInAnotherLetterCase) {
  // The launcher leaves a marker beside itself when it runs.
  const std::filesystem::path tcls = folder_ / "game/tcls";
  std::filesystem::create_directories(tcls);
  // The files are created with lower-case names, while the setting below names
  // Game/TCLS/Launcher.EXE, so the launch has to match the path regardless of letter case.
  const std::string launcher = (tcls / "launcher.exe").string();
  testing_support::WriteBytes(launcher,
                              "#!/bin/sh\necho started > \"$(dirname \"$0\")/launched\"\n");
  // Made executable so that it runs as a shell script.
  chmod(launcher.c_str(), 0755);
  const std::filesystem::path marker = tcls / "launched";
  settings::AppSettings::WriteSetting("GamePath", folder_ / "Game/TCLS/Launcher.EXE");
  CVestraDlg main;
  bool markerBefore = true;
  bool markerAfter = false;
  std::string message;
  RunMain(main, [&] {
    markerBefore = std::filesystem::exists(marker);
    // Any message box shown after the click is answered at 800 ms; the text stays empty when none
    // appears.
    RunLater(800, [&] { message = AnswerMessageBox(); });
    ClickCentre(main.m_btnStartGame);
    // Waits up to 5 s for the script's marker file to appear.
    markerAfter = PumpUntil([&] { return std::filesystem::exists(marker); }, 5000);
    // The look for a message box runs before the window ends.
    PumpFor(1000);
    main.EndDialog(IDOK);
  });
  EXPECT_FALSE(markerBefore);
  EXPECT_TRUE(markerAfter) << "the launcher did not run";
  EXPECT_EQ(message, "") << "no message is shown for a real game location";
}

TEST_F(MainWindowTest, SystemMenuCarriesTheAboutItemThatOpensTheAboutBox) {
  CVestraDlg main;
  bool aboutItem = false;
  bool aboutShown = false;
  RunMain(main, [&] {
    CMenu* menu = main.GetSystemMenu();
    ASSERT_NE(menu, nullptr);
    const int count = menu->GetMenuItemCount();
    // count >= 2 keeps count - 1 in range and requires an item before the About entry, which must
    // be the last item.
    aboutItem = count >= 2 && menu->GetMenuItemID(count - 1) == CVestraDlg::IDM_ABOUTBOX;
    RunLater(400, [&] {
      if (auto* about = dynamic_cast<CDialog*>(OwnDialog("About Vestra"))) {
        aboutShown = true;
        about->EndDialog(IDOK);
      }
    });
    // SendMessage returns only after the About box has ended; the check scheduled above ends it
    // from inside the box's modal loop.
    main.SendMessage(WM_SYSCOMMAND, CVestraDlg::IDM_ABOUTBOX);
    main.EndDialog(IDOK);
  });
  EXPECT_TRUE(aboutItem);
  EXPECT_TRUE(aboutShown);
}

// A bare 120 by 60 popup template, used as the progress window that the close waits for.
constexpr resources::DialogTemplate kProgressForm{9501, WS_POPUP, 120, 60, "progress", {}};

TEST_F(MainWindowTest, HandOffCloseWaitsUntilTheProgressWindowHasEnded) {
  // Without a progress window the close ends the main window at once (the positive control);
  // with one open it is held until that window is gone.
  for (const bool progressOpen : {false, true}) {
    SCOPED_TRACE(progressOpen);
    CVestraDlg main;
    CDialog progress;
    progress.InitModalIndirect(&kProgressForm);
    bool endedWhileProgressOpen = false;
    bool endedAfterwards = false;
    const INT_PTR result = RunMain(main, [&] {
      if (progressOpen) {
        ASSERT_TRUE(progress.CreateIndirect(&kProgressForm));
        // m_hSwapWnd is where the main window looks for the progress window; pointing it at the
        // open dialog holds the close.
        settings::m_hSwapWnd = progress.m_hWnd;
      }
      // Word parameter 1 makes this the hand-off close, unlike the 0 of a normal close.
      platform::PostMessage(main.m_hWnd, WM_CLOSE, 1, 0);
      // After 800 ms the window must have ended only in the pass with no progress window.
      PumpFor(800);
      endedWhileProgressOpen = main.HasEnded();
      if (progressOpen) {
        progress.DestroyWindow();
        // Destroying the progress window must release the held close within 3 s.
        endedAfterwards = PumpUntil([&] { return main.HasEnded(); }, 3000);
      }
    });
    // Cleared again after the modal run, because the handle no longer names a window.
    settings::m_hSwapWnd = 0;
    // Both passes end with IDCANCEL.
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(endedWhileProgressOpen, !progressOpen);
    EXPECT_EQ(endedAfterwards, progressOpen);
  }
}

TEST_F(MainWindowTest, ShowRequestBringsAMinimisedAndHiddenWindowBack) {
  CVestraDlg main;
  uint32_t published = 0;
  // The window passes its native id to this callback; the test keeps the id to address the show
  // request.
  main.publishWindow = [&](uint32_t nativeId) { published = nativeId; };
  bool hidden = false;
  bool shown = false;
  bool restored = false;
  RunMain(main, [&] {
    main.ShowWindow(SW_MINIMIZE);
    // Minimised and then hidden, so the request has to undo both.
    main.ShowWindow(SW_HIDE);
    PumpFor(200);
    hidden = !main.IsWindowVisible();
    // The request is sent by native id; within 3 s the window must be visible again and no longer
    // minimised.
    EXPECT_TRUE(RequestNativeWindowShow(published));
    PumpUntil([&] { return main.IsWindowVisible(); }, 3000);
    shown = main.IsWindowVisible();
    restored = !main.IsIconic();
    main.EndDialog(IDOK);
  });
  EXPECT_NE(published, 0u);
  EXPECT_TRUE(hidden);
  EXPECT_TRUE(shown);
  EXPECT_TRUE(restored);
}

}  // namespace
