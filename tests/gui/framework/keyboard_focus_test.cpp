#include <vector>

#include "framework/controls.h"
#include "framework/dialog.h"
#include "gui_test_helpers.h"

namespace {

using namespace framework;
using gui_test::GuiTest;

constexpr uint32_t kStop = WS_CHILD | WS_VISIBLE | WS_TABSTOP;

constexpr resources::ControlTemplate kOuterControls[] = {
    {1, "Button", "OK", kStop | BS_DEFPUSHBUTTON, 10, 100, 50, 14},
    {2, "Button", "Cancel", kStop | BS_PUSHBUTTON, 70, 100, 50, 14},
    {14, "Edit", "", kStop, 10, 10, 100, 12},
    {15, "Static", "Label", WS_CHILD | WS_VISIBLE, 10, 30, 60, 10},
};
constexpr resources::DialogTemplate kOuter{9301,   WS_POPUP | WS_VISIBLE, 240, 120,
                                           "Keys", kOuterControls};
constexpr resources::ControlTemplate kPageControls[] = {
    {21, "Edit", "", kStop, 5, 5, 90, 12},
    {22, "Button", "Browse", kStop | BS_PUSHBUTTON, 5, 25, 50, 14},
};
constexpr resources::DialogTemplate kPage{9302, WS_CHILD | WS_VISIBLE, 110, 60, "", kPageControls};

// An edit box that records the keys and dialog-code questions that reach it; wantsAllKeys makes
// it answer as a web page does.
class RecordingEdit : public CEdit {
 public:
  std::vector<UINT> keys;
  bool wantsAllKeys = false;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_KEYDOWN) {
      keys.push_back(static_cast<UINT>(wParam));
    }
    if (message == WM_GETDLGCODE && wantsAllKeys) {
      return DLGC_WANTALLKEYS;
    }
    return CEdit::WindowProc(message, wParam, lParam);
  }
};

class PageDialog : public CDialog {
 public:
  PageDialog() { InitModalIndirect(&kPage); }
};

// A window with an edit box of its own and a child page holding another edit box and a button,
// as the settings dialog holds its page.
class OuterDialog : public CDialog {
 public:
  OuterDialog() { InitModalIndirect(&kOuter); }
  RecordingEdit edit;
  RecordingEdit pageEdit;
  PageDialog page;
  std::vector<int> commands;
  std::function<void(OuterDialog&)> onInit;

  void DoDataExchange(CDataExchange* exchange) override { DDX_Control(exchange, 14, edit); }
  bool OnInitDialog() override {
    CDialog::OnInitDialog();
    SetWindowPos(nullptr, 150, 150, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    page.CreateIndirect(&kPage, this);
    page.SetWindowPos(nullptr, 130, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    pageEdit.SubclassDlgItem(21, &page);
    if (onInit) {
      onInit(*this);
    }
    return true;
  }
  bool OnCommand(WPARAM wParam, LPARAM lParam) override {
    commands.push_back(static_cast<int>(LOWORD(wParam)));
    return CDialog::OnCommand(wParam, lParam);
  }
};

class KeyboardFocusTest : public GuiTest {
 protected:
  static void Open(OuterDialog& dialog) {
    ASSERT_TRUE(dialog.CreateIndirect(&kOuter));
    dialog.ShowWindow(SW_SHOW);
    gui_test::WaitShown(dialog);
    dialog.SetForegroundWindow();
  }
  static void ClickInto(CWnd& control) {
    CRect rect;
    control.GetWindowRect(&rect);
    gui_test::ClickAt(rect.left + 10, rect.top + rect.Height() / 2);
  }
};

TEST_F(KeyboardFocusTest, RealTypingReachesTheEditBoxThatWasClicked) {
  OuterDialog dialog;
  Open(dialog);
  ASSERT_EQ(CWnd::GetFocus(), dialog.GetDlgItem(1));  // the first tab stop, not the edit box
  ClickInto(dialog.edit);
  EXPECT_EQ(CWnd::GetFocus(), &dialog.edit);
  gui_test::TypeText("abc");
  EXPECT_EQ(dialog.edit.GetWindowText(), "abc");
  EXPECT_EQ(dialog.edit.keys, (std::vector<UINT>{'A', 'B', 'C'}));

  // The page's edit box takes a path the same way, and the first box keeps its text.
  ClickInto(dialog.pageEdit);
  EXPECT_EQ(CWnd::GetFocus(), &dialog.pageEdit);
  gui_test::TypeText("D:\\Game\\TCLS\\Launcher.exe");
  EXPECT_EQ(dialog.pageEdit.GetWindowText(), "D:\\Game\\TCLS\\Launcher.exe");
  EXPECT_EQ(dialog.edit.GetWindowText(), "abc");
  EXPECT_TRUE(dialog.commands.empty());
}

TEST_F(KeyboardFocusTest, TabWalksIntoTheChildPageAndShiftTabWalksBack) {
  OuterDialog dialog;
  Open(dialog);
  ClickInto(dialog.edit);
  ASSERT_EQ(CWnd::GetFocus(), &dialog.edit);
  auto focusId = [] { return CWnd::GetFocus() ? CWnd::GetFocus()->GetDlgCtrlID() : 0; };
  std::vector<int> forward;
  for (int step = 0; step < 5; ++step) {
    gui_test::PressKey(XK_Tab);
    forward.push_back(focusId());
  }
  EXPECT_EQ(forward, (std::vector<int>{21, 22, 1, 2, 14}));
  std::vector<int> backward;
  for (int step = 0; step < 3; ++step) {
    gui_test::PressKeyWith(XK_Shift_L, XK_Tab);
    backward.push_back(focusId());
  }
  EXPECT_EQ(backward, (std::vector<int>{2, 1, 22}));
  // Reached by Tab, the page's edit box takes typing too.
  gui_test::PressKeyWith(XK_Shift_L, XK_Tab);
  gui_test::TypeText("xy");
  EXPECT_EQ(dialog.pageEdit.GetWindowText(), "xy");
}

TEST_F(KeyboardFocusTest, EnterTypedInThePageNeverEndsTheWindowThatHoldsIt) {
  // Positive control first: Enter typed in the window's own edit box presses the default button.
  const struct {
    bool inPage;
    bool wantsAllKeys;
    int result;
    std::vector<int> commands;
    std::vector<UINT> keysSeen;
  } cases[] = {{false, false, IDOK, {IDOK}, {}},
               {true, false, -5, {}, {}},
               {true, true, -5, {}, {VK_RETURN}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.inPage << c.wantsAllKeys);
    OuterDialog dialog;
    dialog.onInit = [&](OuterDialog& self) {
      self.pageEdit.wantsAllKeys = c.wantsAllKeys;
      gui_test::RunLater(300, [&self, &c] {
        gui_test::WaitShown(self);
        self.SetForegroundWindow();
        ClickInto(c.inPage ? self.pageEdit : self.edit);
        gui_test::PressKey(XK_Return);
        PumpFor(100);
        if (!self.HasEnded()) {
          self.EndDialog(-5);
        }
      });
    };
    EXPECT_EQ(dialog.DoModal(), c.result);
    EXPECT_EQ(dialog.commands, c.commands);
    EXPECT_EQ(dialog.pageEdit.keys, c.keysSeen);
  }
}

TEST_F(KeyboardFocusTest, EnterDoesNotFireADisabledDefaultButton) {
  // With OK enabled (the positive control) Enter ends the window; disabled, nothing happens.
  for (const bool enabled : {true, false}) {
    SCOPED_TRACE(enabled);
    OuterDialog dialog;
    dialog.onInit = [&](OuterDialog& self) {
      self.GetDlgItem(IDOK)->EnableWindow(enabled);
      gui_test::RunLater(300, [&self] {
        gui_test::WaitShown(self);
        self.SetForegroundWindow();
        ClickInto(self.edit);
        gui_test::PressKey(XK_Return);
        PumpFor(100);
        if (!self.HasEnded()) {
          self.EndDialog(-5);
        }
      });
    };
    EXPECT_EQ(dialog.DoModal(), enabled ? IDOK : -5);
    EXPECT_EQ(dialog.commands, enabled ? std::vector<int>{IDOK} : std::vector<int>{});
    EXPECT_EQ(dialog.edit.keys, std::vector<UINT>{});  // Enter never went on as typing
  }
}

}  // namespace
