#include <stdlib.h>

#include <filesystem>

#include "framework/dialog.h"
#include "framework/file_dialog.h"
#include "gui_test_helpers.h"
#include "platform/code_page.h"
#include "support/temp_folder.h"

namespace {

using namespace framework;
using gui_test::GuiTest;

constexpr const char* kGameFilter =
    "游戏可执行文件|Launcher.exe|所有exe(*.exe)|*.exe|所有文件(*.*)|*.*||";

TEST(FileFilterTest, FilterStringGivesNamesAndPatternsAndMatchesWithoutLetterCase) {
  const std::vector<FileFilter> filters = ParseFileFilters(kGameFilter);
  ASSERT_EQ(filters.size(), 3u);
  EXPECT_EQ(filters[0].name, "游戏可执行文件");
  EXPECT_EQ(filters[0].patterns, std::vector<std::string>{"Launcher.exe"});
  EXPECT_EQ(filters[1].name, "所有exe(*.exe)");
  EXPECT_EQ(filters[2].patterns, std::vector<std::string>{"*.*"});
  const struct {
    int filter;
    const char* name;
    bool shown;
  } cases[] = {{0, "launcher.exe", true},      {0, "Launcher.exe", true}, {0, "LAUNCHER.EXE", true},
               {0, "launcher.exe.bak", false}, {0, "client.exe", false},  {1, "Client.EXE", true},
               {1, "readme.txt", false},       {1, "exe", false},         {2, "README", true},
               {2, "启动.exe", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.filter << " " << c.name);
    EXPECT_EQ(FileFilterMatches(filters[static_cast<std::size_t>(c.filter)], c.name), c.shown);
  }
  EXPECT_EQ(ParseFileFilters("Programs|*.exe;*.com||")[0].patterns,
            (std::vector<std::string>{"*.exe", "*.com"}));
}

TEST(FileFilterTest, DoubleByteNameWhoseTrailByteIsTheSeparatorStaysWhole) {
  platform::SetSystemCodePage(platform::kCodePageGbk);
  const std::vector<FileFilter> filters = ParseFileFilters("\x81|A|*.exe||");
  platform::SetSystemCodePage(0);
  ASSERT_EQ(filters.size(), 1u);
  EXPECT_EQ(filters[0].name, "\x81|A");
  EXPECT_EQ(filters[0].patterns, std::vector<std::string>{"*.exe"});
}

// The open chooser of the toolkit, found among the top-level windows.
GtkFileChooser* OpenChooser() {
  GtkFileChooser* chooser = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item; item = item->next) {
    if (GTK_IS_FILE_CHOOSER_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data))) {
      chooser = GTK_FILE_CHOOSER(item->data);
    }
  }
  g_list_free(windows);
  return chooser;
}

// Runs the action on the chooser once it is on the screen; a chooser still open five seconds
// later is cancelled, so that a failing test ends instead of waiting for ever.
void DriveChooser(std::function<void(GtkFileChooser*)> action) {
  gui_test::RunLater(100, [action = std::move(action)] {
    GtkFileChooser* chooser = nullptr;
    PumpUntil(
        [&] {
          chooser = OpenChooser();
          return chooser && gtk_widget_get_mapped(GTK_WIDGET(chooser));
        },
        5000);
    ASSERT_NE(chooser, nullptr);
    PumpFor(300);
    // Keys go to the window under the pointer; its bottom corner stays clear of the completion
    // list that drops down below the location box.
    int x = 0;
    int y = 0;
    int height = 0;
    gtk_window_get_position(GTK_WINDOW(chooser), &x, &y);
    gtk_window_get_size(GTK_WINDOW(chooser), nullptr, &height);
    gui_test::MovePointer(x + 3, y + height - 3);
    // Without a window manager nobody hands the chooser the keyboard focus, and its location
    // box then loses the selected completion that the next key should replace.
    gdk_window_focus(gtk_widget_get_window(GTK_WIDGET(chooser)), GDK_CURRENT_TIME);
    PumpUntil([&] { return gtk_window_has_toplevel_focus(GTK_WINDOW(chooser)); }, 2000);
    action(chooser);
    gui_test::RunLater(5000, [] {
      // A message the chooser raised (a path it could not take) is reported and closed first.
      GList* windows = gtk_window_list_toplevels();
      for (GList* item = windows; item; item = item->next) {
        if (GTK_IS_MESSAGE_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data))) {
          gchar* text = nullptr;
          gchar* detail = nullptr;
          g_object_get(item->data, "text", &text, "secondary-text", &detail, nullptr);
          ADD_FAILURE() << "the chooser said: " << (text ? text : "") << " / "
                        << (detail ? detail : "");
          g_free(text);
          g_free(detail);
          gtk_dialog_response(GTK_DIALOG(item->data), GTK_RESPONSE_CANCEL);
        }
      }
      g_list_free(windows);
      if (GtkFileChooser* left = OpenChooser()) {
        gtk_dialog_response(GTK_DIALOG(left), GTK_RESPONSE_CANCEL);
      }
    });
  });
}

bool Shows(GtkFileFilter* filter, const char* name) {
  GtkFileFilterInfo info{};
  info.contains = GTK_FILE_FILTER_DISPLAY_NAME;
  info.display_name = name;
  return gtk_file_filter_filter(filter, &info);
}

constexpr resources::DialogTemplate kOwnerForm{9601, WS_POPUP, 200, 100, "Owner", {}};

class FileDialogTest : public GuiTest {};

TEST_F(FileDialogTest, ChooserShowsTheFiltersAndTakesATypedAbsolutePath) {
  // A short folder, since the path is typed key by key.
  char folder[] = "/tmp/vestra-fd-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string launcher = std::string(folder) + "/launcher.exe";
  testing_support::WriteBytes(launcher, "MZ");
  CDialog owner;
  ASSERT_TRUE(owner.CreateIndirect(&kOwnerForm));
  owner.ShowWindow(SW_SHOW);

  CFileDialog dialog(true, "", "", OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST, kGameFilter, &owner);
  dialog.m_ofn.lpstrTitle = "选择游戏路径";
  std::string title;
  std::string ownerTitle;
  std::vector<std::string> names;
  std::string selected;
  std::vector<bool> shown;
  DriveChooser([&](GtkFileChooser* chooser) {
    title = gtk_window_get_title(GTK_WINDOW(chooser));
    GtkWindow* parent = gtk_window_get_transient_for(GTK_WINDOW(chooser));
    ownerTitle = parent ? gtk_window_get_title(parent) : "";
    GSList* filters = gtk_file_chooser_list_filters(chooser);
    for (GSList* item = filters; item; item = item->next) {
      names.push_back(gtk_file_filter_get_name(GTK_FILE_FILTER(item->data)));
    }
    g_slist_free(filters);
    GtkFileFilter* first = gtk_file_chooser_get_filter(chooser);
    selected = first ? gtk_file_filter_get_name(first) : "";
    for (const char* name : {"launcher.exe", "Launcher.EXE", "game.exe"}) {
      shown.push_back(first && Shows(first, name));
    }
    // Typed as a user does: "/" opens the location box, Enter accepts.
    gui_test::TypeText(launcher);
    PumpFor(300);
    gui_test::PressKey(XK_Return);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.GetPathName(), launcher);
  EXPECT_EQ(dialog.GetFileName(), "launcher.exe");
  EXPECT_EQ(dialog.m_ofn.nFilterIndex, 1);
  EXPECT_EQ(title, "选择游戏路径");
  EXPECT_EQ(ownerTitle, "Owner");
  EXPECT_EQ(names, (std::vector<std::string>{"游戏可执行文件", "所有exe(*.exe)", "所有文件(*.*)"}));
  EXPECT_EQ(selected, "游戏可执行文件");
  EXPECT_EQ(shown, (std::vector<bool>{true, true, false}));
  std::filesystem::remove_all(folder);
}

TEST_F(FileDialogTest, CancelledChooserGivesNoPath) {
  CFileDialog dialog(true, "", "", OFN_FILEMUSTEXIST, kGameFilter);
  DriveChooser([](GtkFileChooser*) { gui_test::PressKey(XK_Escape); });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(dialog.GetPathName(), "");
}

}  // namespace
