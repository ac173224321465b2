/*
 * Drives the framework's pop-up and system menus with real key presses sent through XTest. A test
 * opens a menu with TrackPopupMenu on a dialog; a timer queued beforehand by PickWithKeys waits
 * for the toolkit's menu window to map and then presses keys while TrackPopupMenu is still
 * waiting. CommandDialog records every command and system command that reaches the owner, so each
 * case checks both the returned value and what was delivered. The keys must be queued before
 * TrackPopupMenu is called, because that call only returns once the menu has closed or given up.
 */
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "framework/dialog.h"
#include "framework/menu.h"
#include "gui_test_helpers.h"

namespace {

using namespace framework;
using gui_test::GuiTest;

constexpr resources::DialogTemplate kForm{9901, WS_POPUP | WS_VISIBLE, 160, 80, "Menus", {}};

// Records the commands that reach it.
class CommandDialog : public CDialog {
 public:
  CommandDialog() { InitModalIndirect(&kForm); }
  std::vector<std::pair<UINT, WPARAM>> commands;
  // WM_COMMAND is recorded and answered here without reaching CDialog, so a picked item cannot
  // trigger the base dialog's command handling; WM_SYSCOMMAND is recorded and still passed on.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_COMMAND || message == WM_SYSCOMMAND) {
      commands.emplace_back(message, wParam);
      if (message == WM_COMMAND) {
        return 0;
      }
    }
    return CDialog::WindowProc(message, wParam, lParam);
  }
};

// Whether one of the toolkit's pop-up menus is on the screen.
bool MenuShown() {
  bool shown = false;
  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item; item = item->next) {
    // A top-level window counts only if its child is a GtkMenu and the window itself is mapped;
    // once one is found, shown stays true for the rest of the walk.
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(item->data));
    shown = shown || (child && GTK_IS_MENU(child) && gtk_widget_get_mapped(GTK_WIDGET(item->data)));
  }
  g_list_free(windows);
  return shown;
}

// Once the menu is up, presses the keys (Down picks the first item first).
void PickWithKeys(std::vector<KeySym> keys) {
  // The timer fires from the main loop, which keeps running inside TrackPopupMenu's wait.
  // PumpUntil gives up after 3000 ms, and the keys are then pressed whether or not a menu
  // appeared.
  gui_test::RunLater(100, [keys = std::move(keys)] {
    PumpUntil(MenuShown, 3000);
    PumpFor(150);
    for (KeySym key : keys) {
      gui_test::PressKey(key);
    }
  });
}

class MenuTest : public GuiTest {};

TEST_F(MenuTest, PickedItemReachesTheOwnerAsACommandOrIsReturned) {
  CommandDialog dialog;
  ASSERT_TRUE(dialog.CreateIndirect(&kForm));
  gui_test::WaitShown(dialog);
  CMenu menu;
  ASSERT_TRUE(menu.CreatePopupMenu());
  menu.AppendMenu(MF_STRING, 501, "显示/隐藏");
  menu.AppendMenu(MF_SEPARATOR);
  menu.AppendMenu(MF_STRING, 502, "退出(&X)");
  EXPECT_EQ(menu.GetMenuItemCount(), 3);
  EXPECT_EQ(menu.GetMenuItemID(1), 0u);
  CRect rect;
  dialog.GetWindowRect(&rect);
  // Down, Down, Return passes item 501 and the separator and picks 502. Without TPM_RETURNCMD the
  // pick is sent to the owner as WM_COMMAND 502 and the call returns 1. With TPM_RETURNCMD the id
  // 501 is returned and nothing is sent. Escape returns 0 and sends nothing.
  const struct {
    std::vector<KeySym> keys;
    UINT flags;
    int result;
    std::vector<std::pair<UINT, WPARAM>> commands;
  } cases[] = {{{XK_Down, XK_Down, XK_Return}, TPM_LEFTALIGN, 1, {{WM_COMMAND, 502}}},
               {{XK_Down, XK_Return}, TPM_RETURNCMD, 501, {}},
               {{XK_Escape}, TPM_LEFTALIGN, 0, {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result);
    dialog.commands.clear();
    // The pointer rests over the dialog but outside the menu, which opens at +20,+20, so only the
    // keys choose the item.
    gui_test::MovePointer(rect.left + 10, rect.top + 10);
    PickWithKeys(c.keys);
    EXPECT_EQ(menu.TrackPopupMenu(c.flags, rect.left + 20, rect.top + 20, &dialog), c.result);
    PumpFor(100);
    // Each case must leave the menu closed before the next one opens its own.
    EXPECT_FALSE(MenuShown());
    EXPECT_EQ(dialog.commands, c.commands);
  }
}

TEST_F(MenuTest, AMenuThatCannotAppearEndsItsWaitWithAClearOutcome) {
  CommandDialog dialog;
  ASSERT_TRUE(dialog.CreateIndirect(&kForm));
  gui_test::WaitShown(dialog);
  CMenu menu;
  ASSERT_TRUE(menu.CreatePopupMenu());
  menu.AppendMenu(MF_STRING, 501, "显示/隐藏");
  // Another program holds the pointer and the keyboard, so the menu can never take them.
  Display* other = XOpenDisplay(nullptr);
  ASSERT_NE(other, nullptr);
  const Window root = DefaultRootWindow(other);
  ASSERT_EQ(XGrabPointer(other, root, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, 0L, 0L,
                         CurrentTime),
            GrabSuccess);
  ASSERT_EQ(XGrabKeyboard(other, root, False, GrabModeAsync, GrabModeAsync, CurrentTime),
            GrabSuccess);
  XSync(other, False);
  // Should the wait never end, say so instead of hanging the suite.
  bool returned = false;
  // If the wait is still running after 15 seconds, std::_Exit ends the whole process at once with
  // status 1.
  gui_test::RunLater(15000, [&returned] {
    if (!returned) {
      std::fprintf(stderr, "TrackPopupMenu still waits for a menu that never appeared\n");
      std::_Exit(1);
    }
  });
  const gint64 start = g_get_monotonic_time();
  EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, 40, 40, &dialog), 0);
  returned = true;
  // g_get_monotonic_time counts microseconds, so the bound is kAppearMilliseconds plus 1500 ms of
  // slack, times 1000.
  EXPECT_LE(g_get_monotonic_time() - start, (CMenu::kAppearMilliseconds + 1500) * 1000);
  EXPECT_EQ(menu.GetLastTrackOutcome(), CMenu::TrackOutcome::kNotShown);
  EXPECT_FALSE(MenuShown());
  // The grabs are released before the positive control, which needs the same input.
  XUngrabKeyboard(other, CurrentTime);
  XUngrabPointer(other, CurrentTime);
  XCloseDisplay(other);
  // Positive control: with the input free the same menu shows, and an Escape dismisses it.
  PickWithKeys({XK_Escape});
  EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, 40, 40, &dialog), 0);
  EXPECT_EQ(menu.GetLastTrackOutcome(), CMenu::TrackOutcome::kDismissed);
  PickWithKeys({XK_Down, XK_Return});
  EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, 40, 40, &dialog), 501);
  EXPECT_EQ(menu.GetLastTrackOutcome(), CMenu::TrackOutcome::kPicked);
}

TEST_F(MenuTest, SystemMenuOfferWhatTheStyleAllowsAndTakesAppendedItems) {
  constexpr resources::DialogTemplate kMinimisable{
      9902, WS_POPUP | WS_VISIBLE | WS_MINIMIZEBOX, 160, 80, "Menus", {}};
  CommandDialog dialog;
  ASSERT_TRUE(dialog.CreateIndirect(&kMinimisable));
  CMenu* system = dialog.GetSystemMenu();
  ASSERT_NE(system, nullptr);
  // With WS_MINIMIZEBOX the system menu has three items, with SC_MINIMIZE first and SC_CLOSE last.
  EXPECT_EQ(system->GetMenuItemCount(), 3);
  EXPECT_EQ(system->GetMenuItemID(0), SC_MINIMIZE);
  EXPECT_EQ(system->GetMenuItemID(2), SC_CLOSE);
  system->AppendMenu(MF_STRING, 0x0010, "关于 Vestra(&A)...");
  // The appended item stays in the menu that later GetSystemMenu calls return; passing true brings
  // the count back to the three built from the style.
  EXPECT_EQ(dialog.GetSystemMenu()->GetMenuItemCount(), 4);
  EXPECT_EQ(dialog.GetSystemMenu(true)->GetMenuItemCount(), 3);
}

}  // namespace
