/*
 * Checks the framework's core window layer. It covers dialogs built from templates, member objects
 * bound to controls, the modal loop with timers and cross-thread messages, and registered
 * messages. It also covers real keyboard and mouse input through XTest, painting through the
 * parent's colour and erase messages, show states, message boxes and the main-window pointer.
 * RecordingDialog, built from kForm, logs the low word of each WM_COMMAND. It also runs an
 * optional onInit hook from OnInitDialog, which is how tests schedule work that has to happen
 * inside DoModal. Tests that send real input first wait until the window is painted on screen.
 */
#include <atomic>
#include <thread>
#include <vector>

#include "framework/controls.h"
#include "framework/dc.h"
#include "framework/dialog.h"
#include "framework/message_box.h"
#include "gui_test_helpers.h"
#include "platform/window_messages.h"

namespace {

using namespace framework;
using gui_test::GuiTest;

constexpr uint32_t kChildVisible = WS_CHILD | WS_VISIBLE | WS_TABSTOP;

// Each WS_GROUP flag starts a new group: the check box 10 stands alone, radios 11 and 12 form one
// group that ends at the static 13, and 15 has no WS_VISIBLE, so it is created hidden. Positions
// and sizes are in dialog units.
constexpr resources::ControlTemplate kControls[] = {
    {1, "Button", "OK", kChildVisible | BS_DEFPUSHBUTTON, 10, 80, 50, 14},
    {2, "Button", "Cancel", kChildVisible | BS_PUSHBUTTON, 70, 80, 50, 14},
    {10, "Button", "Check", kChildVisible | BS_AUTOCHECKBOX | WS_GROUP, 10, 10, 60, 12},
    {11, "Button", "One", kChildVisible | BS_AUTORADIOBUTTON | WS_GROUP, 10, 25, 60, 12},
    {12, "Button", "Two", kChildVisible | BS_AUTORADIOBUTTON, 10, 40, 60, 12},
    {13, "Static", "Label", WS_CHILD | WS_VISIBLE | WS_GROUP, 80, 10, 60, 10},
    {14, "Edit", "", kChildVisible, 80, 25, 80, 12},
    {15, "Button", "Hidden", WS_CHILD | WS_TABSTOP, 80, 40, 40, 12},
    {16, "msctls_progress32", "", WS_CHILD | WS_VISIBLE, 80, 60, 80, 8},
};
constexpr resources::DialogTemplate kForm{9001, WS_POPUP | WS_VISIBLE, 180, 100, "Test", kControls};

// A dialog that records what reaches it.
class RecordingDialog : public CDialog {
 public:
  RecordingDialog() { InitModalIndirect(&kForm); }
  std::vector<int> commands;
  std::function<void(RecordingDialog&)> onInit;

  bool OnInitDialog() override {
    CDialog::OnInitDialog();
    if (onInit) {
      onInit(*this);
    }
    return true;
  }
  // The low word of wParam is the control id. The base handler still runs afterwards, so OK and
  // Cancel go on to end a modal dialog.
  bool OnCommand(WPARAM wParam, LPARAM lParam) override {
    commands.push_back(static_cast<int>(LOWORD(wParam)));
    return CDialog::OnCommand(wParam, lParam);
  }
};

class WindowCoreTest : public GuiTest {};

TEST_F(WindowCoreTest, TemplateControlsKeepIdsClassesStylesCaptionsAndSizes) {
  RecordingDialog dialog;
  ASSERT_TRUE(dialog.CreateIndirect(&kForm));
  CRect client;
  dialog.GetClientRect(&client);
  EXPECT_EQ(client.Width(), DialogUnitsToPixelsX(180));
  EXPECT_EQ(client.Height(), DialogUnitsToPixelsY(100));

  CWnd* check = dialog.GetDlgItem(10);
  ASSERT_NE(check, nullptr);
  EXPECT_EQ(check->GetClassName(), "Button");
  EXPECT_EQ(check->GetStyle() & BS_TYPEMASK, BS_AUTOCHECKBOX);
  EXPECT_EQ(check->GetWindowText(), "Check");
  EXPECT_EQ(dialog.GetDlgItem(11)->GetStyle() & BS_TYPEMASK, BS_AUTORADIOBUTTON);
  EXPECT_TRUE(dialog.GetDlgItem(11)->GetStyle() & WS_GROUP);
  EXPECT_FALSE(dialog.GetDlgItem(15)->IsWindowVisible());
  EXPECT_TRUE(dialog.GetDlgItem(13)->IsWindowVisible());
  EXPECT_EQ(dialog.GetDlgItem(16)->GetClassName(), "msctls_progress32");
  CRect rect;
  check->GetWindowRect(&rect);
  dialog.ScreenToClient(&rect);
  // The check box sits at 10,10 and is 60×12 units, so its client rectangle runs to 70,22, each
  // edge converted to pixels separately.
  EXPECT_EQ(rect, (CRect{DialogUnitsToPixelsX(10), DialogUnitsToPixelsY(10),
                         DialogUnitsToPixelsX(70), DialogUnitsToPixelsY(22)}));
  // The group of radio 11 is 11 and 12 only; the walk wraps inside it.
  EXPECT_EQ(dialog.GetNextDlgGroupItem(dialog.GetDlgItem(11)), dialog.GetDlgItem(12));
  EXPECT_EQ(dialog.GetNextDlgGroupItem(dialog.GetDlgItem(12)), dialog.GetDlgItem(11));
}

TEST_F(WindowCoreTest, SubclassedMemberReceivesTheControlsMessages) {
  struct CountingButton : CButton {
    int checks = 0;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
      if (message == BM_SETCHECK) {
        ++checks;
      }
      return CButton::WindowProc(message, wParam, lParam);
    }
  };
  CountingButton button;
  {
    RecordingDialog dialog;
    ASSERT_TRUE(dialog.CreateIndirect(&kForm));
    // This exchange runs in the loading direction (false), and DDX_Control binds the member to
    // control 10. FromHandle then maps the control's handle back to that member object.
    CDataExchange exchange(&dialog, false);
    DDX_Control(&exchange, 10, button);
    EXPECT_EQ(CWnd::FromHandle(button.m_hWnd), &button);
    button.SetCheck(BST_CHECKED);
    EXPECT_EQ(button.checks, 1);
    EXPECT_EQ(button.GetCheck(), BST_CHECKED);
  }
  // The dialog's window took its controls with it.
  EXPECT_EQ(button.m_hWnd, 0u);
}

TEST_F(WindowCoreTest, ModalLoopRunsTimersUntilEndDialog) {
  RecordingDialog dialog;
  int ticks = 0;
  bool killedTwice = true;
  struct TimerDialog : RecordingDialog {
    int* ticks = nullptr;
    bool* killedTwice = nullptr;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
      // Timer 7 fires every 20 ms. On the third tick, the first KillTimer succeeds and the second
      // reports false, because the timer is already gone. EndDialog(42) then becomes the result of
      // DoModal.
      if (message == WM_TIMER && wParam == 7 && ++*ticks == 3) {
        EXPECT_TRUE(KillTimer(7));
        *killedTwice = KillTimer(7);
        EndDialog(42);
      }
      return RecordingDialog::WindowProc(message, wParam, lParam);
    }
  } timerDialog;
  timerDialog.ticks = &ticks;
  timerDialog.killedTwice = &killedTwice;
  timerDialog.onInit = [](RecordingDialog& self) { self.SetTimer(7, 20); };
  EXPECT_EQ(timerDialog.DoModal(), 42);
  EXPECT_EQ(ticks, 3);
  // killedTwice starts true, so only a false return from the second KillTimer passes this check.
  EXPECT_FALSE(killedTwice);
  EXPECT_EQ(timerDialog.m_hWnd, 0u);
}

TEST_F(WindowCoreTest, WorkerSendMessageWaitsForTheDialogAndPostMessageArrivesLater) {
  constexpr UINT kAdd = WM_USER + 5;
  constexpr UINT kDone = WM_USER + 6;
  struct WorkerDialog : RecordingDialog {
    std::thread worker;
    std::atomic<LRESULT> sendResult{0};
    bool handledOnUiThread = false;
    // uiThread is set when the object is constructed on the test thread, which is the thread that
    // runs DoModal.
    std::thread::id uiThread = std::this_thread::get_id();
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
      if (message == kAdd) {
        handledOnUiThread = std::this_thread::get_id() == uiThread;
        return static_cast<LRESULT>(wParam) * 10 + lParam;
      }
      if (message == kDone) {
        EndDialog(static_cast<int>(wParam));
        return 0;
      }
      return RecordingDialog::WindowProc(message, wParam, lParam);
    }
  } dialog;
  dialog.onInit = [&dialog](RecordingDialog& self) {
    const HWND window = self.m_hWnd;
    // The worker starts from OnInitDialog, so the window already exists. SendMessage blocks the
    // worker until the modal loop has run kAdd, which returns 4×10+2=42. The posted kDone with 77
    // then ends the dialog, making 77 the result of DoModal. The worker is joined only after
    // DoModal returns.
    dialog.worker = std::thread([&dialog, window] {
      dialog.sendResult = platform::SendMessage(window, kAdd, 4, 2);
      platform::PostMessage(window, kDone, 77, 0);
    });
  };
  EXPECT_EQ(dialog.DoModal(), 77);
  dialog.worker.join();
  EXPECT_EQ(dialog.sendResult.load(), 42);
  EXPECT_TRUE(dialog.handledOnUiThread);
}

TEST_F(WindowCoreTest, RegisteredMessagesKeepTheirNumbers) {
  // The same name gives back the same number, a different name gives a different one, and all of
  // them are at least kFirstRegisteredMessage.
  const UINT first = RegisterWindowMessage("CancelCheckedRadio");
  EXPECT_GE(first, kFirstRegisteredMessage);
  EXPECT_EQ(RegisterWindowMessage("CancelCheckedRadio"), first);
  EXPECT_NE(RegisterWindowMessage("TrayIconMessage"), first);
}

TEST_F(WindowCoreTest, EnterAndEscapeEndTheDialogFromTheKeyboard) {
  const struct {
    KeySym key;
    int result;
  } cases[] = {{XK_Return, IDOK}, {XK_Escape, IDCANCEL}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result);
    RecordingDialog dialog;
    dialog.onInit = [&](RecordingDialog& self) {
      // The pointer is moved into the client area at 150,5 before the key is pressed, so the key
      // goes to this window. The later timer ends the dialog with -5 if the key did nothing, so a
      // failure shows up as a wrong result instead of a hang.
      gui_test::RunLater(300, [&self, key = c.key] {
        const CPoint inside = gui_test::ScreenPoint(self, 150, 5);
        gui_test::MovePointer(inside.x, inside.y);
        self.SetForegroundWindow();
        gui_test::PressKey(key);
      });
      gui_test::RunLater(3000, [&self] { self.EndDialog(-5); });
    };
    EXPECT_EQ(dialog.DoModal(), c.result);
  }
}

TEST_F(WindowCoreTest, RealClicksDriveCheckBoxesRadioGroupsAndCommands) {
  RecordingDialog dialog;
  ASSERT_TRUE(dialog.CreateIndirect(&kForm));
  dialog.ShowWindow(SW_SHOW);
  gui_test::WaitShown(dialog);
  // Each click lands 5 pixels in from the control's left edge, half way down, where the box or
  // circle is drawn.
  auto centre = [&](int id) {
    CRect rect;
    dialog.GetDlgItem(id)->GetWindowRect(&rect);
    return CPoint{rect.left + 5, rect.top + rect.Height() / 2};
  };
  auto check = [&](int id) { return dialog.GetDlgItem(id)->SendMessage(BM_GETCHECK); };

  CPoint box = centre(10);
  gui_test::ClickAt(box.x, box.y);
  EXPECT_EQ(check(10), BST_CHECKED);
  gui_test::ClickAt(box.x, box.y);
  EXPECT_EQ(check(10), BST_UNCHECKED);

  CPoint one = centre(11);
  CPoint two = centre(12);
  gui_test::ClickAt(one.x, one.y);
  EXPECT_EQ(check(11), BST_CHECKED);
  gui_test::ClickAt(two.x, two.y);
  EXPECT_EQ(check(12), BST_CHECKED);
  EXPECT_EQ(check(11), BST_UNCHECKED);
  // Each click on a check box or radio sends a command. Clicking 12 also cleared 11, because the
  // two radios share a group.
  EXPECT_EQ((std::vector<int>{10, 10, 11, 12}), dialog.commands);

  // Pressed, dragged off and released off: no command.
  CPoint cancel = centre(2);
  gui_test::MovePointer(cancel.x, cancel.y);
  gui_test::Button(true);
  // BST_PUSHED follows the pointer while the button is held. Dragging off clears it, and releasing
  // off the button sends nothing, so the count stays at 4.
  EXPECT_TRUE(dialog.GetDlgItem(2)->SendMessage(BM_GETSTATE) & BST_PUSHED);
  gui_test::MovePointer(cancel.x + 200, cancel.y + 200);
  EXPECT_FALSE(dialog.GetDlgItem(2)->SendMessage(BM_GETSTATE) & BST_PUSHED);
  gui_test::Button(false);
  EXPECT_EQ(dialog.commands.size(), 4u);
}

TEST_F(WindowCoreTest, CaptionHitMovesTheWindowWithThePointer) {
  struct DraggedDialog : RecordingDialog {
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
      if (message == WM_LBUTTONDOWN) {
        // A plain client click is reposted as a caption hit, which starts a window drag from that
        // point.
        PostMessage(WM_NCLBUTTONDOWN, HTCAPTION, lParam);
      }
      return RecordingDialog::WindowProc(message, wParam, lParam);
    }
  } dialog;
  ASSERT_TRUE(dialog.CreateIndirect(&kForm));
  dialog.SetWindowPos(nullptr, 100, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  dialog.ShowWindow(SW_SHOW);
  gui_test::WaitShown(dialog);
  const CPoint start = gui_test::ScreenPoint(dialog, 200, 5);
  gui_test::MovePointer(start.x, start.y);
  gui_test::Button(true);
  // Four steps of 10,8 move the pointer 40,32 in total, so the window that started at 100,100
  // should end at 140,132.
  for (int step = 1; step <= 4; ++step) {
    gui_test::MovePointer(start.x + step * 10, start.y + step * 8);
  }
  gui_test::Button(false);
  framework::PumpUntil(
      [&] {
        CRect rect;
        dialog.GetWindowRect(&rect);
        return rect.left == 140 && rect.top == 132;
      },
      2000);
  CRect rect;
  dialog.GetWindowRect(&rect);
  EXPECT_EQ(rect.left, 140);
  EXPECT_EQ(rect.top, 132);
}

TEST_F(WindowCoreTest, EditBoxKeepsTextInTheSystemCodePage) {
  RecordingDialog dialog;
  ASSERT_TRUE(dialog.CreateIndirect(&kForm));
  CWnd* edit = dialog.GetDlgItem(14);
  edit->SetWindowText("d:\\游戏\\launcher.exe");
  EXPECT_EQ(edit->GetWindowText(), "d:\\游戏\\launcher.exe");
  std::string value;
  // With true, DDX_Text reads the control's text into value.
  CDataExchange save(&dialog, true);
  DDX_Text(&save, 14, value);
  EXPECT_EQ(value, "d:\\游戏\\launcher.exe");
}

TEST_F(WindowCoreTest, ParentChoosesTheStaticTextColourOverItsOwnBackground) {
  struct ColouringDialog : RecordingDialog {
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
      if (message == WM_CTLCOLORSTATIC) {
        // The colour message passes the CDC in wParam. The text turns red, and returning 0 gives
        // no brush, so the parent's blue erase shows behind the label.
        reinterpret_cast<CDC*>(wParam)->SetTextColor(RGB(255, 0, 0));
        return 0;
      }
      if (message == WM_ERASEBKGND) {
        CRect client;
        GetClientRect(&client);
        reinterpret_cast<CDC*>(wParam)->FillSolidRect(client, RGB(0, 0, 255));
        return 1;
      }
      return RecordingDialog::WindowProc(message, wParam, lParam);
    }
  } dialog;
  ASSERT_TRUE(dialog.CreateIndirect(&kForm));
  CRect label;
  dialog.GetDlgItem(13)->GetWindowRect(&label);
  dialog.ScreenToClient(&label);
  const Image shown = dialog.PrintClient();
  int red = 0;
  int other = 0;
  for (int y = label.top; y < label.bottom; ++y) {
    for (int x = label.left; x < label.right; ++x) {
      const ARGB pixel = shown.GetPixel(x, y);
      red += ((pixel >> 16) & 0xFF) > 0x80;
      // Red text drawn over blue has no green at any pixel, but a grey background would, so any
      // green in the label means the static painted its own background.
      other += ((pixel >> 8) & 0xFF) != 0;  // red text over blue never has green
    }
  }
  EXPECT_GT(red, 10);
  EXPECT_EQ(other, 0);  // no grey background of the static's own
}

TEST_F(WindowCoreTest, ShowWindowTracksNormalMinimisedAndHidden) {
  RecordingDialog dialog;
  ASSERT_TRUE(dialog.CreateIndirect(&kForm));
  dialog.ShowWindow(SW_SHOW);
  EXPECT_TRUE(dialog.IsWindowVisible());
  EXPECT_FALSE(dialog.IsIconic());
  dialog.ShowWindow(SW_MINIMIZE);
  EXPECT_TRUE(dialog.IsIconic());
  dialog.ShowWindow(SW_HIDE);
  EXPECT_FALSE(dialog.IsWindowVisible());
  // Hiding keeps the minimised state; only SW_SHOWNORMAL brings the window back to normal.
  EXPECT_TRUE(dialog.IsIconic());
  dialog.ShowWindow(SW_SHOWNORMAL);
  EXPECT_TRUE(dialog.IsWindowVisible());
  EXPECT_FALSE(dialog.IsIconic());
}

TEST_F(WindowCoreTest, MessageBoxRunsModallyAndAnswersItsButton) {
  const struct {
    UINT type;
    GtkResponseType response;
    int result;
  } cases[] = {{MB_OK, GTK_RESPONSE_OK, IDOK},
               {MB_OKCANCEL, GTK_RESPONSE_CANCEL, IDCANCEL},
               {MB_OK, GTK_RESPONSE_DELETE_EVENT, IDCANCEL}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result);
    std::string title;
    std::string text;
    // The timer is queued before MessageBox, because MessageBox only returns once the box is
    // answered.
    gui_test::RunLater(200, [&] {
      GList* windows = gtk_window_list_toplevels();
      for (GList* item = windows; item; item = item->next) {
        if (GTK_IS_MESSAGE_DIALOG(item->data)) {
          title = gtk_window_get_title(GTK_WINDOW(item->data));
          gchar* shown = nullptr;
          g_object_get(item->data, "text", &shown, nullptr);
          text = shown ? shown : "";
          g_free(shown);
          gtk_dialog_response(GTK_DIALOG(item->data), c.response);
        }
      }
      g_list_free(windows);
    });
    EXPECT_EQ(MessageBox(nullptr, "请设置正确的游戏路径!", "Vestra", c.type), c.result);
    EXPECT_EQ(title, "Vestra");
    EXPECT_EQ(text, "请设置正确的游戏路径!");
  }
}

TEST_F(WindowCoreTest, MainWindowIsForgottenWhenItsWindowGoes) {
  EXPECT_EQ(GetMainWnd(), nullptr);
  {
    RecordingDialog dialog;
    ASSERT_TRUE(dialog.CreateIndirect(&kForm));
    SetMainWnd(&dialog);
    EXPECT_EQ(GetMainWnd(), &dialog);
  }
  // Destroying the dialog at the end of the block resets the main-window pointer to null.
  EXPECT_EQ(GetMainWnd(), nullptr);
}

TEST_F(WindowCoreTest, DestroyingATemplateControlThroughItsOwnObjectLeavesTheOthers) {
  RecordingDialog dialog;
  ASSERT_TRUE(dialog.CreateIndirect(&kForm));
  // The static has no member object: the object the framework made for it goes with it.
  CWnd* label = dialog.GetDlgItem(13);
  ASSERT_NE(label, nullptr);
  EXPECT_TRUE(label->DestroyWindow());
  EXPECT_EQ(dialog.GetDlgItem(13), nullptr);
  // A member object bound to a control keeps living, unbound, after its window goes.
  CButton check;
  ASSERT_TRUE(check.SubclassDlgItem(10, &dialog));
  EXPECT_TRUE(check.DestroyWindow());
  EXPECT_EQ(check.m_hWnd, 0u);
  EXPECT_EQ(dialog.GetDlgItem(10), nullptr);
  // Only the destroyed controls are gone; control 11 and the rest stay in the dialog.
  EXPECT_NE(dialog.GetDlgItem(11), nullptr);
}

}  // namespace
