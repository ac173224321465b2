#include "skin/tray_icon.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../framework/gui_test_helpers.h"
#include "framework/dialog.h"
#include "framework/menu.h"
#include "framework/text_encoding.h"
#include "platform/window_messages.h"
#include "support/child_process.h"

namespace {

using namespace framework;

constexpr resources::DialogTemplate kOwner{9941, WS_POPUP | WS_VISIBLE, 120, 60, "Owner", {}};
constexpr UINT_PTR kShowHideCommand = 1;
constexpr UINT_PTR kExitCommand = 2;

// Debian's XEmbed tray host, started for one test and stopped with it.
class TrayHost {
 public:
  bool Start() {
    return m_process.Start({"/usr/bin/trayer", "--edge", "bottom", "--align", "right",
                            "--widthtype", "request", "--height", "32"});
  }
  void Stop() { m_process.Stop(); }

 private:
  testing_support::ChildProcess m_process;
};

void ClickButton(int button, int screenX, int screenY) {
  gui_test::MovePointer(screenX, screenY);
  XTestFakeButtonEvent(gui_test::XDisplay(), static_cast<unsigned>(button), True, 0);
  XFlush(gui_test::XDisplay());
  PumpFor(60);
  XTestFakeButtonEvent(gui_test::XDisplay(), static_cast<unsigned>(button), False, 0);
  XFlush(gui_test::XDisplay());
  PumpFor(60);
}

// Waits until the tray shows the icon and has stopped moving and sizing it (it lays the icon out
// again after embedding it); the icon's place then, empty when it never showed.
CRect SettledIconRect(const std::function<CTrayIcon*()>& icon) {
  if (!PumpUntil([&] { return icon() && !icon()->GetScreenRect().IsRectEmpty(); }, 8000)) {
    return {};
  }
  CRect last = icon()->GetScreenRect();
  for (int stable = 0, waited = 0; stable < 3 && waited < 5000; waited += 200) {
    PumpFor(200);
    const CRect now = icon()->GetScreenRect();
    stable = now == last ? stable + 1 : 0;
    last = now;
  }
  return last;
}

// The mouse messages an owner got.
struct Recorder {
  std::vector<UINT> messages;
  static void Record(CTrayIcon*, UINT message, void* context) {
    static_cast<Recorder*>(context)->messages.push_back(message);
  }
};

class TrayIconTest : public gui_test::GuiTest {};

TEST_F(TrayIconTest, RealClicksOnTheEmbeddedIconArriveAsMouseMessages) {
  TrayHost host;
  ASSERT_TRUE(host.Start());
  CTrayIcon icon("Vestra");
  Recorder recorder;
  icon.SetOwner(&Recorder::Record, &recorder);
  ASSERT_TRUE(PumpUntil([&] { return icon.IsEmbedded(); }, 8000));
  const CRect rect = SettledIconRect([&] { return &icon; });
  ASSERT_FALSE(rect.IsRectEmpty());
  const int x = rect.left + rect.Width() / 2;
  const int y = rect.top + rect.Height() / 2;
  const struct {
    int button;
    std::vector<UINT> messages;
  } cases[] = {{3, {WM_RBUTTONDOWN, WM_RBUTTONUP}},
               {1, {WM_LBUTTONDOWN, WM_LBUTTONUP}},
               {3, {WM_RBUTTONDOWN, WM_RBUTTONUP}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    PumpFor(500);  // past the double-click time of the click before
    recorder.messages.clear();
    ClickButton(c.button, x, y);
    PumpUntil([&] { return recorder.messages.size() >= 2; }, 2000);
    EXPECT_EQ(recorder.messages, c.messages);
  }
  EXPECT_EQ(WM_LBUTTONDOWN, 513u);
  EXPECT_EQ(WM_RBUTTONDOWN, 516u);
}

TEST_F(TrayIconTest, EmbeddedOnlyWhileATrayHostRuns) {
  CTrayIcon icon("Vestra");
  PumpFor(600);
  EXPECT_FALSE(icon.IsEmbedded());
  EXPECT_TRUE(icon.GetScreenRect().IsRectEmpty());
  TrayHost host;
  ASSERT_TRUE(host.Start());
  EXPECT_TRUE(PumpUntil([&] { return icon.IsEmbedded(); }, 8000));
  host.Stop();
  EXPECT_TRUE(PumpUntil([&] { return !icon.IsEmbedded(); }, 5000));
  // A hidden icon is not in any tray.
  TrayHost again;
  ASSERT_TRUE(again.Start());
  ASSERT_TRUE(PumpUntil([&] { return icon.IsEmbedded(); }, 8000));
  icon.SetVisible(false);
  EXPECT_FALSE(icon.IsEmbedded());
}

TEST_F(TrayIconTest, AMessageForADestroyedIconIsIgnored) {
  auto first = std::make_unique<CTrayIcon>("first");
  Recorder recorder;
  first->SetOwner(&Recorder::Record, &recorder);
  EXPECT_EQ(CTrayIcon::Current(), first.get());
  // Positive control: a message through the hidden window reaches the owner.
  platform::PostMessage(CTrayIcon::MessageWindow(), CTrayIcon::TrayMessage(),
                        CTrayIcon::kIconIdentifier, WM_LBUTTONDOWN);
  PumpUntil([&] { return !recorder.messages.empty(); }, 1000);
  EXPECT_EQ(recorder.messages, std::vector<UINT>{WM_LBUTTONDOWN});
  // A click queued before the icon goes away finds nobody afterwards.
  platform::PostMessage(CTrayIcon::MessageWindow(), CTrayIcon::TrayMessage(),
                        CTrayIcon::kIconIdentifier, WM_RBUTTONDOWN);
  first.reset();
  EXPECT_EQ(CTrayIcon::Current(), nullptr);
  PumpFor(200);
  EXPECT_EQ(recorder.messages, std::vector<UINT>{WM_LBUTTONDOWN});
  // A new icon takes the messages again.
  CTrayIcon second("second");
  Recorder secondRecorder;
  second.SetOwner(&Recorder::Record, &secondRecorder);
  platform::PostMessage(CTrayIcon::MessageWindow(), CTrayIcon::TrayMessage(),
                        CTrayIcon::kIconIdentifier, WM_RBUTTONDOWN);
  PumpUntil([&] { return !secondRecorder.messages.empty(); }, 1000);
  EXPECT_EQ(secondRecorder.messages, std::vector<UINT>{WM_RBUTTONDOWN});
}

TEST_F(TrayIconTest, TipIsCutAtACharacterBoundary) {
  const std::string ascii(200, 'a');
  std::string chinese;
  for (int i = 0; i < 100; ++i) {
    chinese += "换装";  // three bytes each in UTF-8, the code page of this run
  }
  const struct {
    const char* name;
    std::string tip;
    std::string stored;
    std::string shown;
  } cases[] = {{"ascii", ascii, ascii, ascii.substr(0, 127)},
               {"double width", chinese, chinese.substr(0, 255), chinese.substr(0, 126)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CTrayIcon icon(c.tip);
    EXPECT_EQ(icon.GetTipText(), c.stored);
    EXPECT_EQ(icon.GetShownTip(), c.shown);
    icon.SetTipText("short");
    EXPECT_EQ(icon.GetShownTip(), "short");
    icon.SetTipText(c.tip);
    EXPECT_EQ(icon.GetShownTip(), c.shown);
    // Changing the icon keeps the tip; the same id changes nothing.
    icon.SetIconResource(CTrayIcon::kDefaultIconId);
    EXPECT_EQ(icon.GetIconResource(), CTrayIcon::kDefaultIconId);
    icon.SetIconResource(9999);  // no such icon: the generic one is shown
    EXPECT_EQ(icon.GetIconResource(), 9999);
    EXPECT_EQ(icon.GetShownTip(), c.shown);
  }
}

// The menu a right click on the icon opens, with its "退出" item ending the owner.
class OwnerDialog : public CDialog {
 public:
  OwnerDialog() { InitModalIndirect(&kOwner); }
  std::unique_ptr<CTrayIcon> icon;
  bool OnInitDialog() override {
    CDialog::OnInitDialog();
    icon = std::make_unique<CTrayIcon>("Vestra");
    icon->SetOwner(
        [](CTrayIcon*, UINT message, void* context) {
          if (message == WM_RBUTTONDOWN) {
            static_cast<OwnerDialog*>(context)->OpenMenu();
          }
        },
        this);
    return true;
  }
  void OpenMenu() {
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, kShowHideCommand, "显示/隐藏");
    menu.AppendMenu(MF_STRING, kExitCommand, "退出");
    const CPoint at = CWnd::GetCursorPos();
    menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, this);
  }
  bool OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (LOWORD(wParam) == kExitCommand) {
      EndDialog(7);
      return true;
    }
    return CDialog::OnCommand(wParam, lParam);
  }
};

// The screen centre of the shown pop-up menu's item with that label; nothing when not shown.
std::optional<CPoint> MenuItemCentre(const std::string& labelUtf8) {
  std::optional<CPoint> centre;
  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item; item = item->next) {
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(item->data));
    if (!child || !GTK_IS_MENU(child) || !gtk_widget_get_mapped(GTK_WIDGET(item->data))) {
      continue;
    }
    GList* entries = gtk_container_get_children(GTK_CONTAINER(child));
    for (GList* entry = entries; entry; entry = entry->next) {
      GtkWidget* menuItem = GTK_WIDGET(entry->data);
      const char* label =
          GTK_IS_MENU_ITEM(menuItem) ? gtk_menu_item_get_label(GTK_MENU_ITEM(menuItem)) : nullptr;
      if (label && labelUtf8 == label) {
        GtkAllocation allocation;
        gtk_widget_get_allocation(menuItem, &allocation);
        int x = 0;
        int y = 0;
        gdk_window_get_origin(gtk_widget_get_window(menuItem), &x, &y);
        centre = CPoint{x + allocation.x + allocation.width / 2,
                        y + allocation.y + allocation.height / 2};
      }
    }
    g_list_free(entries);
  }
  g_list_free(windows);
  return centre;
}

// A press and release sent in one go: the test's own callbacks must not sit in a nested loop
// between the two while the program reacts to the press.
void QuickClick(int button, int screenX, int screenY) {
  gui_test::MovePointer(screenX, screenY);
  XTestFakeButtonEvent(gui_test::XDisplay(), static_cast<unsigned>(button), True, 0);
  XTestFakeButtonEvent(gui_test::XDisplay(), static_cast<unsigned>(button), False, 80);
  XFlush(gui_test::XDisplay());
}

TEST_F(TrayIconTest, TheMenusExitItemEndsTheOwner) {
  TrayHost host;
  ASSERT_TRUE(host.Start());
  OwnerDialog owner;
  bool menuShown = false;
  gui_test::RunLater(100, [&] {
    const CRect rect = SettledIconRect([&] { return owner.icon.get(); });
    if (rect.IsRectEmpty()) {
      return;
    }
    QuickClick(3, rect.left + rect.Width() / 2, rect.top + rect.Height() / 2);
    gui_test::RunLater(100, [&] {
      std::optional<CPoint> item;
      menuShown = PumpUntil([&] { return (item = MenuItemCentre("退出")).has_value(); }, 3000);
      if (menuShown) {
        PumpFor(300);
        item = MenuItemCentre("退出");
        QuickClick(1, item->x, item->y);
      }
    });
  });
  // Should the menu never work, the test ends the owner itself rather than hang.
  gui_test::RunLater(20000, [&] { owner.EndDialog(-5); });
  EXPECT_EQ(owner.DoModal(), 7);
  EXPECT_TRUE(menuShown);
}

}  // namespace
