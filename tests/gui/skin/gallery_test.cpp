/*
 * Builds a skinned dialog that uses a wide set of CSkinDialog drawing features (sliced and placed
 * images, caption text, border rings, styled text runs, image-strip buttons and a gradient
 * progress bar) and saves it as PNG files for inspection. DoDataExchange binds the skinned member
 * classes to template controls by id, OnInitDialog sizes, styles and places everything, and
 * OnAfterDrawSkin passes the drawn surface to each button. The test saves both the PrintClient
 * copy and a screen grab through GDK, then compares a few pixels so the on-screen result matches
 * the painted one.
 */
#include <filesystem>

#include "../framework/gui_test_helpers.h"
#include "framework/controls.h"
#include "skin/gradient_progress_ctrl.h"
#include "skin/skin_button_ex.h"
#include "skin/skin_dialog.h"

namespace {

using namespace framework;

constexpr uint32_t kVisible = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
// Every control starts at 0,0 because OnInitDialog moves each one; controls moved with SWP_NOSIZE
// keep the size given here. 159 opens a new group, so the two radio buttons toggle each other and
// the checkbox stays apart.
constexpr resources::ControlTemplate kControls[] = {
    {1011, "Button", "X", kVisible, 0, 0, 12, 11},
    {1, "Button", "确定", kVisible | BS_DEFPUSHBUTTON, 0, 0, 47, 16},
    {158, "Button", "下次不再提示", kVisible | BS_AUTOCHECKBOX | WS_GROUP, 0, 0, 107, 12},
    {159, "Button", "隐藏到任务栏通知区域", kVisible | BS_AUTORADIOBUTTON | WS_GROUP, 0, 0, 107,
     12},
    {160, "Button", "退出程序", kVisible | BS_AUTORADIOBUTTON, 0, 0, 107, 12},
    {1013, "msctls_progress32", "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 10},
    {157, "Edit", "d:\\game\\tcls\\launcher.exe", kVisible | WS_GROUP, 0, 0, 150, 12},
    {1008, "Static", "静态文本 Static", WS_CHILD | WS_VISIBLE, 0, 0, 100, 10},
};
constexpr resources::DialogTemplate kForm{9500, WS_POPUP | WS_VISIBLE, 300, 150, "提示", kControls};

// Pixel size forced on the dialog in OnInitDialog; the close and OK buttons are placed relative to
// it, and the test checks the painted width against kWidth.
constexpr int kWidth = 460;
constexpr int kHeight = 300;

class GalleryDialog : public CSkinDialog {
 public:
  GalleryDialog() { InitModalIndirect(&kForm); }
  CSkinButtonEx close, ok, check, hide, quit;
  CGradientProgressCtrl bar;

  // Only the skinned controls are bound; the edit 157 and the static 1008 stay plain and are
  // reached through GetDlgItem.
  void DoDataExchange(CDataExchange* exchange) override {
    DDX_Control(exchange, 1011, close);
    DDX_Control(exchange, 1, ok);
    DDX_Control(exchange, 158, check);
    DDX_Control(exchange, 159, hide);
    DDX_Control(exchange, 160, quit);
    DDX_Control(exchange, 1013, bar);
  }

  bool OnInitDialog() override {
    CSkinDialog::OnInitDialog();
    SetWindowPos(nullptr, 0, 0, kWidth, kHeight, SWP_NOMOVE | SWP_NOZORDER);
    SetCaptionHeight(35);
    SetCornerDiameters(10, 10, 0, 0);
    AddSliceImage(152, "PNG", true, 0, 0, {35, -1, -1, -1}, {});
    AddText(this, "提示", "宋体", 0xFFFFF7EE, 10, false, 10, 10);
    AddBorderRings({20, 190, 260, 214}, 4, 4, {RGB(0xAC, 0xC6, 0xD5), RGB(255, 255, 255)});
    AddPlacedImage(154, "PNG", -180, 8, 0);

    SkinTextStyle first;
    first.text = "样式文本";
    first.size = 11;
    first.textColour = 0xFF11427C;
    first.x = 20;
    first.y = 50;
    first.width = 400;
    first.height = 24;
    // Copies of first keep its size, y, width and height, and change only text, colour, x and
    // their own effect.
    SkinTextStyle second = first;
    second.text = "bold outline";
    second.fontFamily = "Sans";
    second.fontStyle = kFontBold;
    second.textColour = 0xFFFFFFFF;
    second.outlineWidth = 1;
    second.outlineColour = 0xFF234B8C;
    second.x = 8;
    SkinTextStyle third = first;
    third.text = "shadow";
    third.shadow = true;
    third.textColour = 0xFFE07A1F;
    third.x = 8;
    SetTextRuns({first, second, third});
    SkinTextStyle trimmed;
    trimmed.text = "一段很长很长的文字会在末尾被省略号截断 a long text that ends in an ellipsis";
    trimmed.textColour = 0xFF2A3062;
    trimmed.x = 20;
    trimmed.y = 80;
    trimmed.width = 300;
    trimmed.height = 16;
    SetTextRuns({trimmed});

    close.SetImageStrip(154, "PNG", 4, true, false);
    close.SetWindowText("");
    close.SetWindowPos(nullptr, kWidth - 30, 3, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ok.SetImageStrip(155, "PNG", 4, true, false);
    ok.SetWindowPos(nullptr, kWidth - 90, kHeight - 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    SkinTextStyle caption;
    // The caption is read before the control's text is emptied, so from then on the text style is
    // what carries it.
    caption.text = ok.GetWindowText();
    caption.textColour = 0xFFFAFAFA;
    caption.alignment = kAlignHorizontalCentre | kAlignVerticalCentre;
    ok.SetTextStyles({caption}, {caption}, {caption}, {caption});
    ok.SetWindowText("");
    // Rows step by 24 from 110: hide at y 110, quit at 134, check at 158.
    int y = 110;
    for (CSkinButtonEx* choice : {&hide, &quit, &check}) {
      choice->SetImageStrip(choice == &check ? 156 : 157, "PNG", 4, true, false);
      SkinTextStyle label;
      label.text = choice->GetWindowText();
      label.x = 18;
      label.alignment = kAlignHorizontalNear | kAlignVerticalCentre;
      choice->SetTextStyles({label}, {label}, {label}, {label});
      choice->SetWindowText("");
      choice->SetWindowPos(nullptr, 20, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
      y += 24;
    }
    // hide, at (20,110), is the checked radio whose frame the test samples at (24,124).
    hide.SetCheck(BST_CHECKED);
    check.SetCheck(BST_CHECKED);

    // Position 64 in 0..100 fills about 185 of the 290 pixels, so the sampled point (30,238) falls
    // in the filled part.
    bar.SetWindowPos(nullptr, 20, 230, 290, 17, SWP_NOZORDER);
    bar.SetStartColour(RGB(88, 200, 0));
    bar.SetEndColour(RGB(255, 255, 128));
    bar.SetBackgroundColour(RGB(209, 214, 203));
    bar.SetTextColour(RGB(40, 40, 40));
    bar.ShowPercent(true);
    bar.SetRange(0, 100);
    bar.SetPos(64);
    GetDlgItem(157)->SetWindowPos(nullptr, 25, 194, 230, 18, SWP_NOZORDER);
    GetDlgItem(1008)->SetWindowPos(nullptr, 280, 110, 160, 20, SWP_NOZORDER);
    return true;
  }

  void OnAfterDrawSkin(CDC& dc) override {
    for (CSkinButtonEx* button : {&close, &ok, &check, &hide, &quit}) {
      CSkinButtonEx::CaptureBackground(*button, dc);
    }
  }
};

class GalleryTest : public gui_test::GuiTest {};

TEST_F(GalleryTest, SkinnedDialogWithEveryKindOfItemIsSavedAsScreenshots) {
  // Output folder taken from a build-time macro; created first so the saves below have somewhere
  // to write.
  const std::filesystem::path folder = VESTRA_ARTIFACT_DIR;
  std::filesystem::create_directories(folder);
  GalleryDialog dialog;
  ASSERT_TRUE(dialog.CreateIndirect(&kForm));
  dialog.SetWindowPos(nullptr, 60, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  dialog.ShowWindow(SW_SHOW);
  gui_test::WaitShown(dialog);

  const Image painted = dialog.PrintClient();
  // A width equal to kWidth shows that the resize in OnInitDialog took effect before painting.
  ASSERT_EQ(painted.Width(), kWidth);
  ASSERT_TRUE(painted.SavePng((folder / "skin_gallery.png").string()));

  CRect rect;
  dialog.GetWindowRect(&rect);
  // The grab needs the dialog already on screen, hence WaitShown above; it copies the dialog's
  // window rectangle from the root window.
  GdkPixbuf* screen = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), rect.left, rect.top,
                                                 rect.Width(), rect.Height());
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(gdk_pixbuf_save(screen, (folder / "skin_gallery_screen.png").c_str(), "png", nullptr,
                              nullptr));
  // The title band, the body, a checked radio frame and the bar look the same on screen as in
  // the painted copy.
  const guchar* pixels = gdk_pixbuf_read_pixels(screen);
  const int stride = gdk_pixbuf_get_rowstride(screen);
  const int channels = gdk_pixbuf_get_n_channels(screen);
  for (const CPoint point : {CPoint{200, 20}, CPoint{200, 100}, CPoint{24, 124}, CPoint{30, 238},
                             CPoint{kWidth - 20, kHeight - 20}}) {
    SCOPED_TRACE(::testing::Message() << point.x << "," << point.y);
    // Rows are stride bytes apart and each pixel is channels bytes, red first; with 3 channels,
    // (200,20) starts at 20*stride + 600.
    const guchar* p = pixels + point.y * stride + point.x * channels;
    // Alpha is masked off and the screen bytes are packed as 0xRRGGBB so the two values compare
    // directly.
    EXPECT_EQ(painted.GetPixel(point.x, point.y) & 0xFFFFFF,
              static_cast<uint32_t>((p[0] << 16) | (p[1] << 8) | p[2]));
  }
  g_object_unref(screen);
  // A PNG under 5000 bytes would point to a nearly blank image.
  EXPECT_TRUE(std::filesystem::file_size(folder / "skin_gallery.png") > 5000);
}

}  // namespace
