#include <vector>

#include "../framework/gui_test_helpers.h"
#include "framework/menu.h"
#include "skin/skin_dialog.h"

namespace {

using namespace framework;

constexpr resources::DialogTemplate kForm{
    9951, WS_POPUP | WS_VISIBLE | WS_MINIMIZEBOX, 200, 100, "System menu", {}};
constexpr int kCaption = 30;
constexpr UINT_PTR kAboutCommand = 0x0010;

// A borderless skinned window that records the system commands reaching it.
class StripDialog : public CSkinDialog {
 public:
  StripDialog() { InitModalIndirect(&kForm); }
  std::vector<WPARAM> commands;
  bool OnInitDialog() override {
    CSkinDialog::OnInitDialog();
    SetCaptionHeight(kCaption);
    GetSystemMenu()->AppendMenu(MF_STRING, kAboutCommand, "关于 Vestra(&A)...");
    return true;
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_SYSCOMMAND) {
      commands.push_back(wParam & 0xFFF0);
      if ((wParam & 0xFFF0) == kAboutCommand) {
        return 0;
      }
    }
    return CSkinDialog::WindowProc(message, wParam, lParam);
  }
};

// Whether one of the toolkit's pop-up menus is on the screen, and where.
bool MenuShown(CRect* where = nullptr) {
  bool shown = false;
  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item; item = item->next) {
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(item->data));
    if (child && GTK_IS_MENU(child) && gtk_widget_get_mapped(GTK_WIDGET(item->data))) {
      shown = true;
      if (where) {
        int x = 0;
        int y = 0;
        gtk_window_get_position(GTK_WINDOW(item->data), &x, &y);
        *where = {x, y, x + 1, y + 1};
      }
    }
  }
  g_list_free(windows);
  return shown;
}

// Input sent in one go, with the delays in the X server: the test's callbacks must not sit in a
// nested loop between a press and its release while the window reacts.
void RightClick(int screenX, int screenY) {
  gui_test::MovePointer(screenX, screenY);
  XTestFakeButtonEvent(gui_test::XDisplay(), 3, True, 0);
  XTestFakeButtonEvent(gui_test::XDisplay(), 3, False, 60);
  XFlush(gui_test::XDisplay());
}

void AltSpace() {
  Display* display = gui_test::XDisplay();
  const KeyCode alt = XKeysymToKeycode(display, XK_Alt_L);
  const KeyCode space = XKeysymToKeycode(display, XK_space);
  XTestFakeKeyEvent(display, alt, True, 0);
  XTestFakeKeyEvent(display, space, True, 30);
  XTestFakeKeyEvent(display, space, False, 40);
  XTestFakeKeyEvent(display, alt, False, 30);
  XFlush(display);
}

// The menu runs its own loop until it is dismissed, and whoever pumps the loop when it opens
// stays below it until then. So the test watches from a timer that never blocks: it notes
// whether and where the menu showed, then sends the keys in one go.
struct MenuWatch {
  bool shown = false;
  bool done = false;
  CRect at;
  int ticks = 0;
  int seenTicks = 0;
  int maxTicks = 0;
  std::vector<KeySym> keys;
};

gboolean WatchTick(gpointer data) {
  auto& watch = *static_cast<MenuWatch*>(data);
  if (MenuShown(&watch.at)) {
    watch.shown = true;
    if (++watch.seenTicks == 3) {
      Display* display = gui_test::XDisplay();
      for (KeySym key : watch.keys) {
        const KeyCode code = XKeysymToKeycode(display, key);
        XTestFakeKeyEvent(display, code, True, 40);
        XTestFakeKeyEvent(display, code, False, 40);
      }
      XFlush(display);
      watch.done = true;
      return G_SOURCE_REMOVE;
    }
  }
  if (++watch.ticks >= watch.maxTicks) {
    watch.done = true;
    return G_SOURCE_REMOVE;
  }
  return G_SOURCE_CONTINUE;
}

void WatchForMenu(MenuWatch& watch, std::vector<KeySym> keys, int timeoutMilliseconds = 3000) {
  watch.keys = std::move(keys);
  watch.maxTicks = timeoutMilliseconds / 50;
  g_timeout_add(50, WatchTick, &watch);
}

class SystemMenuTest : public gui_test::GuiTest {};

TEST_F(SystemMenuTest, AltSpaceOpensTheSystemMenuAndItsItemsArriveAsSystemCommands) {
  StripDialog dialog;
  ASSERT_TRUE(dialog.CreateIndirect(&kForm));
  gui_test::WaitShown(dialog);
  CRect rect;
  dialog.GetWindowRect(&rect);
  gui_test::ClickAt(rect.left + 100, rect.top + 70);  // focus the window
  // Alt+Space comes as the keyboard's system command; the menu holds minimise, a separator,
  // close and the appended item, and Up from the top wraps to the last item.
  const struct {
    std::vector<KeySym> keys;
    std::vector<WPARAM> commands;
  } cases[] = {{{XK_Escape}, {SC_KEYMENU}}, {{XK_Up, XK_Return}, {SC_KEYMENU, kAboutCommand}}};
  for (const auto& c : cases) {
    dialog.commands.clear();
    MenuWatch watch;
    WatchForMenu(watch, c.keys);
    AltSpace();
    PumpUntil([&] { return watch.done && !MenuShown(); }, 5000);
    PumpFor(200);
    EXPECT_TRUE(watch.shown);
    // It drops from the window's top-left corner.
    EXPECT_LE(std::abs(watch.at.left - rect.left), 2);
    EXPECT_LE(std::abs(watch.at.top - rect.top), 2);
    EXPECT_FALSE(MenuShown());
    EXPECT_EQ(dialog.commands, c.commands);
  }
}

TEST_F(SystemMenuTest, RightClickInTheDragStripOpensIt) {
  StripDialog dialog;
  ASSERT_TRUE(dialog.CreateIndirect(&kForm));
  gui_test::WaitShown(dialog);
  CRect rect;
  dialog.GetWindowRect(&rect);
  const struct {
    int y;
    bool opens;
  } cases[] = {{kCaption / 2, true}, {kCaption + 30, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.y);
    MenuWatch watch;
    WatchForMenu(watch, {XK_Escape}, c.opens ? 3000 : 800);
    RightClick(rect.left + 60, rect.top + c.y);
    PumpUntil([&] { return watch.done && !MenuShown(); }, 5000);
    PumpFor(200);
    EXPECT_EQ(watch.shown, c.opens);
    if (c.opens) {
      EXPECT_LE(std::abs(watch.at.left - (rect.left + 60)), 2);
    }
    EXPECT_FALSE(MenuShown());
  }
}

}  // namespace
