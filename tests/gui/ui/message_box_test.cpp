/*
 * Checks the prompt dialog and the about box by rendering them off-screen and reading pixels, and
 * checks the prompt's keyboard and mouse endings through modal runs. Text fit is checked twice:
 * once by measuring the string with the dialog's font in a memory context, and once by counting
 * bands of blue ink in the printed client area.
 */
#include "framework/dc.h"
#include "framework/icons.h"
#include "ui/about_dlg.h"
#include "ui/message_dlg.h"
#include "ui_test_helpers.h"

namespace {

using namespace framework;
using ui_test::kStillOpen;
using ui_test::RunModal;
using ui_test::UiTest;

constexpr const char* kGameRunning =
    "游戏正在运行中,请退出游戏后,再尝试生成模型,避免服装模式错误．";
constexpr const char* kNoGamePath = "游戏路径不正常,请重新设置路径";

// Pixels of the message's blue text: much more blue than red.
bool IsMessageInk(ARGB pixel) {
  // For example, 0xFF2040C0 has red 0x20 (32) and blue 0xC0 (192); 192 > 92, so it counts as ink.
  // Grey or black pixels fail because their channels are close together.
  const unsigned red = (pixel >> 16) & 0xFF;
  const unsigned blue = pixel & 0xFF;
  return blue > red + 60;
}

class MessageBoxTest : public UiTest {};

TEST_F(MessageBoxTest, ProgramTextsFitTheirBoxOnTwoLinesWithoutEllipsis) {
  // The running-game warning takes both lines; the shorter text fits on the first.
  const struct {
    const char* text;
    int lines;
  } cases[] = {{kGameRunning, 2}, {kNoGamePath, 1}};
  for (const auto& [text, lines] : cases) {
    SCOPED_TRACE(text);
    CMessageDlg box(text);
    ASSERT_TRUE(box.Create(CMessageDlg::IDD));
    const CRect area = CMessageDlg::kMessageBox;
    // Laid out without trimming, the text needs no more than the box: nothing is cut.
    CDC measure;
    ASSERT_TRUE(measure.CreateMemory(10, 10));
    const FontSpec font{"宋体", 11, 0};
    // The layout box is 1000 px tall, so the height is limited only by the text. A height within
    // half a line of lines × one-line height tells how many lines the text wrapped to: with a 15
    // px line, two lines must measure between 22.5 and 37.5.
    const RectF needed =
        measure.MeasureString(text, font,
                              {static_cast<float>(area.left), static_cast<float>(area.top),
                               static_cast<float>(area.Width()), 1000},
                              {});
    const RectF oneLine = measure.MeasureString("游", font, {0, 0, 1000, 1000}, {});
    EXPECT_LE(needed.width, static_cast<float>(area.Width()));
    EXPECT_LE(needed.height, static_cast<float>(area.Height()));
    EXPECT_GT(needed.height, oneLine.height * (static_cast<float>(lines) - 0.5f));
    EXPECT_LT(needed.height, oneLine.height * (static_cast<float>(lines) + 0.5f));

    // On screen: the ink lies inside the box, in one band of rows per line (the window's blue
    // one-pixel frame left aside).
    const Image shown = box.PrintClient();
    int inkOutside = 0;
    std::vector<bool> inkRows(static_cast<std::size_t>(shown.Height()), false);
    // Scans rows 40 to 184 and every column inside the one-pixel frame. Each ink pixel marks its
    // row, and it counts against the test if it lies outside kMessageBox.
    for (int y = 40; y < 185; ++y) {
      for (int x = 1; x < shown.Width() - 1; ++x) {
        if (IsMessageInk(shown.GetPixel(x, y))) {
          inkRows[static_cast<std::size_t>(y)] = true;
          inkOutside += !area.PtInRect({x, y});
        }
      }
    }
    int bands = 0;
    for (int y = 41; y < 185; ++y) {
      // A band is counted where an inked row follows a blank one, so two text lines separated by
      // blank rows give 2.
      bands += inkRows[static_cast<std::size_t>(y)] && !inkRows[static_cast<std::size_t>(y) - 1];
    }
    EXPECT_EQ(inkOutside, 0);
    EXPECT_EQ(bands, lines);
  }
}

TEST_F(MessageBoxTest, EscapeAndSpaceLeaveItOpenEnterIsOkCloseButtonIsCancel) {
  // Escape and Space must not end the prompt, so RunModal ends it with kStillOpen; only Enter, OK
  // and the close button produce a result.
  enum Input { kEscape, kSpace, kEnter, kCloseClick, kOkClick };
  const struct {
    Input input;
    int result;
  } cases[] = {{kEscape, kStillOpen},
               {kSpace, kStillOpen},
               {kEnter, IDOK},
               {kCloseClick, IDCANCEL},
               {kOkClick, IDOK}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    CMessageDlg box(kGameRunning);
    EXPECT_EQ(RunModal(box,
                       [&] {
                         switch (c.input) {
                           case kEscape:
                             gui_test::PressKey(XK_Escape);
                             break;
                           case kSpace:
                             gui_test::PressKey(XK_space);
                             break;
                           case kEnter:
                             gui_test::PressKey(XK_Return);
                             break;
                           case kCloseClick:
                             ui_test::ClickCentre(box.m_btnClose);
                             break;
                           case kOkClick:
                             ui_test::ClickCentre(box.m_btnOK);
                             break;
                         }
                       }),
              c.result);
  }
}

TEST_F(MessageBoxTest, AboutBoxShowsTheProgramIconAndTheVersionLine) {
  CAboutDlg about;
  ASSERT_TRUE(about.Create(CAboutDlg::IDD));
  EXPECT_EQ(about.GetWindowText(), "About Vestra");
  const Image shown = about.PrintClient();
  // Pixel (2,2) is taken as the dialog's face colour, the baseline that the icon check compares
  // against.
  const ARGB face = shown.GetPixel(2, 2);
  // The icon's blue tile at its control, dark text pixels along the version line.
  const ARGB iconMiddle =
      shown.GetPixel(DialogUnitsToPixelsX(14) + kIconSize / 2, DialogUnitsToPixelsY(14) + 4);
  EXPECT_NE(iconMiddle, face);
  // The icon centre must have a larger blue channel than red channel.
  EXPECT_GT(iconMiddle & 0xFF, (iconMiddle >> 16) & 0xFF);
  int textPixels = 0;
  for (int y = DialogUnitsToPixelsY(14); y < DialogUnitsToPixelsY(22); ++y) {
    for (int x = DialogUnitsToPixelsX(40); x < DialogUnitsToPixelsX(154); ++x) {
      // Counts dark pixels (blue channel below 0x60) in the version line's band; more than 30
      // shows that text was drawn there.
      textPixels += (shown.GetPixel(x, y) & 0xFF) < 0x60;
    }
  }
  EXPECT_GT(textPixels, 30);
  ASSERT_NE(about.GetDlgItem(IDOK), nullptr);
  EXPECT_EQ(about.GetDlgItem(IDOK)->GetWindowText(), "确定");
}

}  // namespace
