#include <cstdio>

#include "framework/message_box.h"
#include "ui/close_setting_dlg.h"
#include "ui_test_helpers.h"

namespace {

using namespace framework;
using ui_test::kAbsent;
using ui_test::RunModal;
using ui_test::UiTest;

constexpr resources::DialogTemplate kMainForm{9801, WS_POPUP, 200, 120, "Main", {}};

// Stands in for the main window: records the WM_CLOSE it is sent instead of closing.
class MainWindow : public CDialog {
 public:
  MainWindow() { InitModalIndirect(&kMainForm); }
  int closes = 0;
  // Swallowing WM_CLOSE keeps the window alive, so a close the prompt asks for shows up in closes
  // and leaves the window visible and not iconic.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_CLOSE) {
      ++closes;
      return 0;
    }
    return CDialog::WindowProc(message, wParam, lParam);
  }
};

class ClosePromptTest : public UiTest {};

enum Click { kHide, kExit, kCheck };

TEST_F(ClosePromptTest, EachClickIsWrittenAtOnceAndTheCloseButtonKeepsThem) {
  const struct {
    std::vector<Click> clicks;
    // kAbsent means the key is not in the file. Clicking the check box twice writes FALSE, and
    // picking hide after exit overwrites TRUE with FALSE.
    const char* closeToExit;
    const char* withoutAsking;
    bool exitChecked;
  } cases[] = {{{}, kAbsent, kAbsent, false},
               {{kExit}, "TRUE", kAbsent, true},
               {{kExit, kHide}, "FALSE", kAbsent, false},
               {{kCheck}, kAbsent, "TRUE", false},
               {{kCheck, kCheck}, kAbsent, "FALSE", false},
               {{kExit, kCheck}, "TRUE", "TRUE", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.clicks.size() << " clicks, " << c.closeToExit);
    // Deleting the file starts every case with no settings, so keys the clicks never touch stay
    // absent.
    std::remove(settings::g_strConfigPath.c_str());
    MainWindow main;
    ASSERT_TRUE(main.CreateIndirect(&kMainForm));
    main.ShowWindow(SW_SHOW);
    SetMainWnd(&main);
    CCloseSettingDlg prompt;
    std::string writtenBeforeClosing;
    bool exitChecked = false;
    bool hideChecked = false;
    const INT_PTR result = RunModal(prompt, [&] {
      for (const Click click : c.clicks) {
        ui_test::ClickControl(click == kHide   ? prompt.m_radHide
                              : click == kExit ? prompt.m_radExit
                                               : prompt.m_chkNoAsk);
      }
      // Read before the close button is pressed, so this shows the settings were written by the
      // clicks themselves.
      writtenBeforeClosing = Setting("CloseToExit") + "|" + Setting("CloseWidthOutAsking");
      exitChecked = prompt.m_radExit.GetCheck() == BST_CHECKED;
      hideChecked = prompt.m_radHide.GetCheck() == BST_CHECKED;
      ui_test::ClickCentre(prompt.m_btnClose);
    });
    PumpFor(100);
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(writtenBeforeClosing, std::string(c.closeToExit) + "|" + c.withoutAsking);
    EXPECT_EQ(Setting("CloseToExit"), c.closeToExit);
    EXPECT_EQ(exitChecked, c.exitChecked);
    // Exactly one radio is checked. With no clicks or only the check box, hide stays checked.
    EXPECT_NE(hideChecked, c.exitChecked);
    // The close button leaves the main window as it was.
    EXPECT_EQ(main.closes, 0);
    EXPECT_TRUE(main.IsWindowVisible());
    SetMainWnd(nullptr);
  }
}

TEST_F(ClosePromptTest, OkClosesTheMainWindowForExitAndHidesItOtherwise) {
  const struct {
    const char* config;
    std::vector<Click> clicks;
    int closes;
    bool visible;
  } cases[] = {{"", {}, 0, false},
               {"[profile]\r\nCloseToExit=TRUE\r\n", {}, 1, true},
               {"", {kExit}, 1, true},
               {"[profile]\r\nCloseToExit=TRUE\r\n", {kHide}, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.config << " " << c.clicks.size());
    // With no clicks, the written config alone picks the outcome. An empty file hides the main
    // window (0 closes, not visible), while CloseToExit=TRUE sends one WM_CLOSE.
    testing_support::WriteBytes(settings::g_strConfigPath, c.config);
    MainWindow main;
    ASSERT_TRUE(main.CreateIndirect(&kMainForm));
    main.ShowWindow(SW_SHOW);
    SetMainWnd(&main);
    CCloseSettingDlg prompt;
    const INT_PTR result = RunModal(prompt, [&] {
      for (const Click click : c.clicks) {
        ui_test::ClickControl(click == kHide ? prompt.m_radHide : prompt.m_radExit);
      }
      ui_test::ClickCentre(prompt.m_btnOK);
    });
    PumpFor(150);
    EXPECT_EQ(result, IDCANCEL);  // the prompt ends by its own WM_CLOSE
    EXPECT_EQ(main.closes, c.closes);
    EXPECT_EQ(main.IsWindowVisible(), c.visible);
    // Hiding minimises the main window, so it is iconic exactly when it is not visible.
    EXPECT_EQ(main.IsIconic(), !c.visible);
    SetMainWnd(nullptr);
  }
}

}  // namespace
