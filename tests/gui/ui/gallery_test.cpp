#include <filesystem>

#include "ui/about_dlg.h"
#include "ui/close_setting_dlg.h"
#include "ui/message_dlg.h"
#include "ui/set_dlg.h"
#include "ui_test_helpers.h"

namespace {

using namespace framework;
using ui_test::UiTest;

const std::filesystem::path kFolder = VESTRA_ARTIFACT_DIR;

uint32_t Rgb(ARGB pixel) { return pixel & 0xFFFFFF; }

// Shows the window, keeps what it paints and what the screen shows as test artefacts, and checks
// that the screen shows the painted pixels.
Image Shoot(CDialog& window, const std::string& name) {
  window.SetWindowPos(nullptr, 40, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  window.ShowWindow(SW_SHOW);
  gui_test::WaitShown(window);
  std::filesystem::create_directories(kFolder);
  const Image painted = window.PrintClient();
  EXPECT_TRUE(painted.SavePng((kFolder / (name + ".png")).string()));
  CRect rect;
  window.GetWindowRect(&rect);
  GdkPixbuf* screen = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), rect.left, rect.top,
                                                 rect.Width(), rect.Height());
  EXPECT_NE(screen, nullptr);
  if (screen) {
    EXPECT_TRUE(gdk_pixbuf_save(screen, (kFolder / (name + "_screen.png")).c_str(), "png", nullptr,
                                nullptr));
    const guchar* p = gdk_pixbuf_read_pixels(screen) +
                      (rect.Height() / 2) * gdk_pixbuf_get_rowstride(screen) +
                      (rect.Width() / 2) * gdk_pixbuf_get_n_channels(screen);
    EXPECT_EQ(Rgb(painted.GetPixel(rect.Width() / 2, rect.Height() / 2)),
              static_cast<uint32_t>((p[0] << 16) | (p[1] << 8) | p[2]));
    g_object_unref(screen);
  }
  return painted;
}

// A point of a control, in its window's client pixels.
CPoint At(CWnd& window, CWnd& control, int x, int y) {
  CRect rect;
  control.GetWindowRect(&rect);
  window.ScreenToClient(&rect);
  return {rect.left + x, rect.top + y};
}

bool IsWarm(ARGB pixel) { return ((pixel >> 16) & 0xFF) > 0xC0 && (pixel & 0xFF) < 0x60; }
bool IsTitleBand(ARGB pixel) { return (pixel & 0xFF) > ((pixel >> 16) & 0xFF) + 40; }

class UiGalleryTest : public UiTest {};

TEST_F(UiGalleryTest, SettingsWindowIsLaidOutAsDrawn) {
  settings::g_strGamePath = "d:\\game\\tcls\\launcher.exe";
  CSetDlg dialog;
  ASSERT_TRUE(dialog.Create(CSetDlg::IDD));
  const Image shown = Shoot(dialog, "ui_settings");
  ASSERT_EQ(shown.Width(), 475);
  ASSERT_EQ(shown.Height(), 303);
  EXPECT_TRUE(IsTitleBand(shown.GetPixel(200, 5)));
  // OK and Cancel at their places, warm faces left of their captions.
  CPoint ok = At(dialog, dialog.m_btnOK, 4, 13);
  EXPECT_EQ(ok, (CPoint{309, 281}));
  EXPECT_TRUE(IsWarm(shown.GetPixel(ok.x, ok.y)));
  EXPECT_TRUE(IsWarm(shown.GetPixel(389, 281)));
  // The checked page tab: white face with its blue stripe at the left.
  EXPECT_EQ(Rgb(shown.GetPixel(2, 40)), 0x3567B5u);
  EXPECT_EQ(Rgb(shown.GetPixel(100, 37)), 0xFFFFFFu);
  // The page: the rounded frame's outer ring around the location box.
  const CPoint frame = At(dialog, dialog.m_page.m_editGamePath, -5, 8);
  EXPECT_EQ(Rgb(shown.GetPixel(frame.x, frame.y)), 0xACC6D5u);    // 0xD5C6AC as blue, green, red
  EXPECT_EQ(Rgb(shown.GetPixel(118 + 200, 34 + 22)), 0xCEDFE7u);  // separator line
}

TEST_F(UiGalleryTest, ClosePromptAndMessageBoxesAndAboutBox) {
  {
    CCloseSettingDlg prompt;
    ASSERT_TRUE(prompt.Create(CCloseSettingDlg::IDD));
    const Image shown = Shoot(prompt, "ui_close_prompt");
    EXPECT_EQ(shown.Width(), 327);
    EXPECT_EQ(shown.Height(), 202);
    EXPECT_TRUE(IsWarm(shown.GetPixel(244, 180)));
    EXPECT_EQ(At(prompt, prompt.m_radHide, 0, 0), (CPoint{30, 70}));
    EXPECT_EQ(prompt.m_radHide.GetCheck(), BST_CHECKED);
  }
  const struct {
    const char* text;
    const char* name;
  } boxes[] = {
      {"游戏正在运行中,请退出游戏后,再尝试生成模型,避免服装模式错误．", "ui_message_game_running"},
      {"游戏路径不正常,请重新设置路径", "ui_message_no_game_path"}};
  for (const auto& b : boxes) {
    CMessageDlg box(b.text);
    ASSERT_TRUE(box.Create(CMessageDlg::IDD));
    const Image shown = Shoot(box, b.name);
    EXPECT_EQ(shown.Width(), 434);
    EXPECT_TRUE(IsWarm(shown.GetPixel(348, 204)));
    EXPECT_EQ(At(box, box.m_btnClose, 0, 0), (CPoint{404, 3}));
  }
  CAboutDlg about;
  ASSERT_TRUE(about.Create(CAboutDlg::IDD));
  Shoot(about, "ui_about");
}

}  // namespace
