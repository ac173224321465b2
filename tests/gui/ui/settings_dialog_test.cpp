/*
 * Checks the settings dialog through real input. It covers how the dialog loads the game location
 * and the two close options from Config.ini, and what OK and Cancel write back. It also covers the
 * tab order, Enter handling, the browse button's file chooser, the length limit on the location
 * and lower-casing under a double-byte code page. Each test gets a fresh Config.ini from UiTest,
 * and Setting reads back kAbsent for keys never written. Actions run inside the modal loop through
 * RunModal, which ends a dialog left open with kStillOpen.
 */
#include <stdlib.h>

#include <filesystem>

#include "platform/code_page.h"
#include "platform/window_messages.h"
#include "ui/message_dlg.h"
#include "ui/set_dlg.h"
#include "ui/settings_ids.h"
#include "ui_test_helpers.h"

namespace {

using namespace framework;
using namespace ui;
using ui_test::kAbsent;
using ui_test::kStillOpen;
using ui_test::RunModal;
using ui_test::UiTest;

class SettingsDialogTest : public UiTest {};

// Gives 0 when nothing has focus, so a lost focus shows up as 0 in the recorded order.
int FocusId() { return CWnd::GetFocus() ? CWnd::GetFocus()->GetDlgCtrlID() : 0; }

TEST_F(SettingsDialogTest, OpensWithTheLocationInUseAndTheSavedCloseBehaviour) {
  // Each case writes Config.ini before the dialog is created. Only the exact text TRUE checks a
  // box: the third case's lower-case true leaves Exit unchecked and Hide checked, just as an empty
  // file does.
  const struct {
    const char* config;
    bool exitChecked;
    bool noAskChecked;
  } cases[] = {{"", false, false},
               {"[profile]\r\nCloseToExit=TRUE\r\nCloseWidthOutAsking=TRUE\r\n", true, true},
               {"[profile]\r\nCloseToExit=true\r\nCloseWidthOutAsking=FALSE\r\n", false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.config);
    testing_support::WriteBytes(settings::g_strConfigPath, c.config);
    // The location shown comes from the process value, not from Config.ini.
    settings::g_strGamePath = "/games/BNS/TCLS/Launcher.exe";
    CSetDlg dialog;
    ASSERT_TRUE(dialog.Create(CSetDlg::IDD));
    EXPECT_EQ(dialog.m_page.m_editGamePath.GetWindowText(), "/games/BNS/TCLS/Launcher.exe");
    EXPECT_EQ(dialog.m_page.m_radExit.GetCheck(), c.exitChecked ? BST_CHECKED : BST_UNCHECKED);
    EXPECT_EQ(dialog.m_page.m_radHide.GetCheck(), c.exitChecked ? BST_UNCHECKED : BST_CHECKED);
    EXPECT_EQ(dialog.m_page.m_chkNoAsk.GetCheck(), c.noAskChecked ? BST_CHECKED : BST_UNCHECKED);
    EXPECT_EQ(dialog.m_btnBasic.GetCheck(), BST_CHECKED);
  }
}

TEST_F(SettingsDialogTest, TypedLocationIsSavedInLowerCaseOnOk) {
  CSetDlg dialog;
  std::string typedFirst;
  const INT_PTR result = RunModal(dialog, [&] {
    ui_test::ClickControl(dialog.m_page.m_editGamePath);
    // Confirms that typing reaches the box before the text is erased with three backspaces, one
    // per letter.
    gui_test::TypeText("abc");
    typedFirst = dialog.m_page.m_editGamePath.GetWindowText();
    for (int i = 0; i < 3; ++i) {
      gui_test::PressKey(XK_BackSpace);
    }
    gui_test::TypeText("D:\\Game\\TCLS\\Launcher.exe");
    ui_test::ClickCentre(dialog.m_btnOK);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(typedFirst, "abc");
  EXPECT_EQ(Setting("GamePath"), "d:\\game\\tcls\\launcher.exe");
  EXPECT_EQ(settings::g_strGamePath, "d:\\game\\tcls\\launcher.exe");
  // OK writes both close options as FALSE, even though neither was touched.
  EXPECT_EQ(Setting("CloseToExit"), "FALSE");
  EXPECT_EQ(Setting("CloseWidthOutAsking"), "FALSE");
}

TEST_F(SettingsDialogTest, RadiosAndCheckBoxAreSavedOnlyByOk) {
  // Both rounds share the test's single Config.ini, so IDCANCEL runs first, while nothing has been
  // saved yet. The same clicks then let OK write TRUE.
  for (const int result : {IDCANCEL, IDOK}) {
    SCOPED_TRACE(result);
    CSetDlg dialog;
    bool hideClearedByExit = false;
    EXPECT_EQ(RunModal(dialog,
                       [&] {
                         ui_test::ClickControl(dialog.m_page.m_radExit);
                         // Checked between the clicks: choosing Exit must clear Hide.
                         hideClearedByExit = dialog.m_page.m_radHide.GetCheck() == BST_UNCHECKED;
                         ui_test::ClickControl(dialog.m_page.m_chkNoAsk);
                         ui_test::ClickCentre(result == IDOK ? dialog.m_btnOK : dialog.m_btnCancel);
                       }),
              result);
    EXPECT_TRUE(hideClearedByExit);
    EXPECT_EQ(Setting("CloseToExit"), result == IDOK ? "TRUE" : kAbsent);
    EXPECT_EQ(Setting("CloseWidthOutAsking"), result == IDOK ? "TRUE" : kAbsent);
  }
}

TEST_F(SettingsDialogTest, TabVisitsThePageAndTheWindowButtonsInOrder) {
  CSetDlg dialog;
  std::vector<int> order;
  RunModal(dialog, [&] {
    ui_test::ClickControl(dialog.m_page.m_editGamePath);
    order.push_back(FocusId());
    // Nine presses from the location box; the tenth recorded id must be the box again, which shows
    // the order wraps around.
    for (int step = 0; step < 9; ++step) {
      gui_test::PressKey(XK_Tab);
      order.push_back(FocusId());
    }
  });
  EXPECT_EQ(order, (std::vector<int>{kGamePathEditId, kBrowseButtonId, kNoAskCheckId, kHideRadioId,
                                     kExitRadioId, kPageSelectorId, kCloseButtonId, IDOK, IDCANCEL,
                                     kGamePathEditId}));
}

TEST_F(SettingsDialogTest, EnterInTheLocationBoxSavesNothingEnterOnOkSaves) {
  CSetDlg dialog;
  bool openAfterEnterInBox = false;
  std::string savedAfterEnterInBox;
  const INT_PTR result = RunModal(dialog, [&] {
    ui_test::ClickControl(dialog.m_page.m_editGamePath);
    gui_test::TypeText("x");
    gui_test::PressKey(XK_Return);
    // Gives a wrongly handled Enter time to end the dialog before checking that it did not.
    PumpFor(100);
    openAfterEnterInBox = !dialog.HasEnded();
    savedAfterEnterInBox = Setting("GamePath");
    // Focus moves to OK, so the second Enter acts on the button and saves the typed x unchanged.
    dialog.m_btnOK.SetFocus();
    gui_test::PressKey(XK_Return);
  });
  EXPECT_TRUE(openAfterEnterInBox);
  EXPECT_EQ(savedAfterEnterInBox, kAbsent);
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(Setting("GamePath"), "x");
}

TEST_F(SettingsDialogTest, BrowsedLauncherFillsTheBoxAndCancelKeepsTheOldLocation) {
  // mkdtemp replaces XXXXXX with a unique name and creates the folder; the launcher only has to
  // exist, so two bytes are written to it.
  char folder[] = "/tmp/vestra-ui-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string launcher = std::string(folder) + "/Launcher.exe";
  testing_support::WriteBytes(launcher, "MZ");
  settings::AppSettings::WriteSetting("GamePath", "/old/tcls/launcher.exe");
  settings::g_strGamePath = "/old/tcls/launcher.exe";
  CSetDlg dialog;
  std::string shownAfterBrowse;
  const INT_PTR result = RunModal(dialog, [&] {
    // Clicking Browse blocks in the chooser's own loop, so this timer is set first and runs inside
    // that loop after 600 ms. It finds the chooser among the GTK top-level windows and puts the
    // pointer just inside its bottom-left corner. It then focuses the chooser, waits up to 2 s for
    // the focus, types the full path and presses Enter.
    gui_test::RunLater(600, [&] {
      GList* windows = gtk_window_list_toplevels();
      for (GList* item = windows; item; item = item->next) {
        if (GTK_IS_FILE_CHOOSER_DIALOG(item->data)) {
          GtkWindow* chooser = GTK_WINDOW(item->data);
          int x = 0;
          int y = 0;
          int height = 0;
          gtk_window_get_position(chooser, &x, &y);
          gtk_window_get_size(chooser, nullptr, &height);
          gui_test::MovePointer(x + 3, y + height - 3);
          gdk_window_focus(gtk_widget_get_window(GTK_WIDGET(chooser)), GDK_CURRENT_TIME);
          PumpUntil([&] { return gtk_window_has_toplevel_focus(chooser); }, 2000);
          gui_test::TypeText(launcher);
          PumpFor(300);
          gui_test::PressKey(XK_Return);
        }
      }
      g_list_free(windows);
    });
    ui_test::ClickCentre(dialog.m_page.m_btnBrowse);
    // Read once the chooser has returned: the chosen path reached the box before Cancel discarded
    // it.
    shownAfterBrowse = dialog.m_page.m_editGamePath.GetWindowText();
    dialog.SetForegroundWindow();
    ui_test::ClickCentre(dialog.m_btnCancel);
  });
  std::filesystem::remove_all(folder);
  EXPECT_EQ(shownAfterBrowse, launcher);
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(Setting("GamePath"), "/old/tcls/launcher.exe");
  EXPECT_EQ(settings::g_strGamePath, "/old/tcls/launcher.exe");
}

TEST_F(SettingsDialogTest, LocationThatConfigIniCouldNotGiveBackWholeIsRefusedWithTheMessageBox) {
  // 259 characters come back whole and are saved (the positive control); 260 are refused.
  for (const std::size_t length : {std::size_t{259}, std::size_t{260}}) {
    SCOPED_TRACE(length);
    // Config.ini is deleted each round, so the 259-character save cannot make the 260 round's
    // GamePath look saved.
    std::filesystem::remove(settings::g_strConfigPath);
    // A leading slash plus length − 1 letters gives exactly length characters: 259 or 260.
    const std::string location = "/" + std::string(length - 1, 'a');
    CSetDlg dialog;
    std::string message;
    bool openAfterRefusal = false;
    const INT_PTR result = RunModal(dialog, [&] {
      dialog.m_page.m_editGamePath.SetWindowText(location);
      // The refusal prompt is modal inside OK's handler, so it is found by class and title 300 ms
      // later and closed with OK, and its text is kept. In the 259 round no prompt appears and
      // message stays empty.
      gui_test::RunLater(300, [&] {
        const HWND box = platform::FindOwnWindow(kClassDialog, "提示");
        if (auto* shown = dynamic_cast<CMessageDlg*>(CWnd::FromHandle(box))) {
          message = shown->m_strMessage;
          shown->EndDialog(IDOK);
        }
      });
      ui_test::ClickCentre(dialog.m_btnOK);
      PumpFor(500);
      // Checked after 500 ms of pumping: a refused location keeps the dialog open, and RunModal
      // then ends it with kStillOpen.
      openAfterRefusal = !dialog.HasEnded();
    });
    if (length == 259) {
      EXPECT_EQ(result, IDOK);
      EXPECT_EQ(message, "");
      EXPECT_EQ(Setting("GamePath"), location);
    } else {
      EXPECT_EQ(result, kStillOpen);
      EXPECT_TRUE(openAfterRefusal);
      EXPECT_EQ(message, kGamePathTooLongMessage);
      EXPECT_EQ(Setting("GamePath"), kAbsent);
    }
  }
}

TEST_F(SettingsDialogTest, LowerCasingKeepsDoubleByteCharactersOfTheSystemCodePage) {
  // In code page 936 "\x81\x41" is one character whose second byte is the letter 'A'.
  platform::SetSystemCodePage(platform::kCodePageGbk);
  CSetDlg dialog;
  const INT_PTR result = RunModal(dialog, [&] {
    dialog.m_page.m_editGamePath.SetWindowText("D:\\\x81\x41\\TCLS\\Launcher.EXE");
    ui_test::ClickCentre(dialog.m_btnOK);
  });
  const std::string saved = Setting("GamePath");
  // Restored right after the saved value is read, so later tests run under the default code page.
  platform::SetSystemCodePage(0);
  EXPECT_EQ(result, IDOK);
  // Every single-byte letter is lowered, but \x41 stays upper case because here it is the second
  // byte of the \x81 character.
  EXPECT_EQ(saved, "d:\\\x81\x41\\tcls\\launcher.exe");
  EXPECT_EQ(settings::g_strGamePath, "d:\\\x81\x41\\tcls\\launcher.exe");
}

}  // namespace
