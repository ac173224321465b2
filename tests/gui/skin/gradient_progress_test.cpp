/*
 * Tests CGradientProgressCtrl by rendering it through PrintClient and checking pixels. The fixture
 * creates a dialog holding one progress control, binds it to m_bar with DDX_Control and sizes it
 * to 255 by 17, so each test starts from a live, empty bar. Tests then change colours, range,
 * position and size, and check the empty state, the gradient bands, the percentage text and the
 * control messages.
 */
#include "../framework/gui_test_helpers.h"
#include "framework/dialog.h"
#include "skin/gradient_progress_ctrl.h"

namespace {

using namespace framework;

constexpr resources::ControlTemplate kBar[] = {
    {1013, "msctls_progress32", "", WS_CHILD | WS_VISIBLE, 10, 10, 100, 10},
};
constexpr resources::DialogTemplate kForm{9400, WS_POPUP | WS_VISIBLE, 200, 60, "Bar", kBar};

class GradientProgressTest : public gui_test::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    ASSERT_TRUE(m_dialog.CreateIndirect(&kForm));
    // The exchange is built with false, so DDX_Control only attaches the existing control to
    // m_bar.
    CDataExchange exchange(&m_dialog, false);
    DDX_Control(&exchange, 1013, m_bar);
    Resize(255, 17);
  }
  void Resize(int width, int height) {
    m_bar.SetWindowPos(nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
  }
  bool AllPixels(const Image& image, ARGB colour) {
    for (int y = 0; y < image.Height(); ++y) {
      for (int x = 0; x < image.Width(); ++x) {
        if (image.GetPixel(x, y) != colour) {
          return false;
        }
      }
    }
    return true;
  }
  // Full alpha, with the red, green and blue of the COLORREF, to match pixels read from
  // PrintClient.
  static ARGB Argb(COLORREF c) { return MakeARGB(255, GetRValue(c), GetGValue(c), GetBValue(c)); }

  CDialog m_dialog;
  CGradientProgressCtrl m_bar;
};

TEST_F(GradientProgressTest, OutOfRangePositionsShowTheButtonFaceWithoutText) {
  m_bar.ShowPercent(true);
  m_bar.SetRange(0, 100);
  const ARGB face = Argb(GetSysColor(COLOR_BTNFACE));
  // Zero, above-range and negative positions must all leave the whole client in the button face
  // colour with no text.
  for (int position : {0, 101, -3}) {
    SCOPED_TRACE(position);
    m_bar.SetPos(position);
    EXPECT_TRUE(AllPixels(m_bar.PrintClient(), face));
  }
  // Even with a background colour set, an empty bar still uses the button face.
  m_bar.SetBackgroundColour(RGB(1, 2, 3));
  m_bar.SetPos(0);
  EXPECT_TRUE(AllPixels(m_bar.PrintClient(), face));
}

TEST_F(GradientProgressTest, BlackToRedGivesOneBandPerStepAcrossTheWholeLength) {
  // The count equals the largest channel difference: from (88,200,0) to (255,255,128) the
  // differences are 167, 55 and 128, giving 167.
  EXPECT_EQ(CGradientProgressCtrl::BandCount(0x000000, 0x0000FF), 255);
  EXPECT_EQ(CGradientProgressCtrl::BandCount(RGB(88, 200, 0), RGB(255, 255, 128)), 167);
  m_bar.SetStartColour(0x000000);
  m_bar.SetEndColour(0x0000FF);
  m_bar.SetRange(0, 100);
  m_bar.SetPos(100);
  Resize(510, 6);
  const Image full = m_bar.PrintClient();
  for (int x = 0; x < 510; x += 7) {
    // 510 pixels over 255 bands gives 2 pixels per band, so red at x is x/2; at x 14 it is 7.
    EXPECT_EQ(full.GetPixel(x, 3), MakeARGB(255, x / 2, 0, 0)) << x;
  }
  // The last band is 254, not 255.
  EXPECT_EQ(full.GetPixel(509, 5), MakeARGB(255, 254, 0, 0));
}

TEST_F(GradientProgressTest, HalfwayShowsTheFirstHalfOfTheGradientThenTheBackground) {
  m_bar.SetStartColour(RGB(255, 0, 0));
  m_bar.SetEndColour(RGB(0, 0, 255));
  m_bar.SetBackgroundColour(RGB(209, 214, 203));
  m_bar.SetRange(0, 100);
  m_bar.SetPos(50);
  Resize(255, 8);
  const Image half = m_bar.PrintClient();
  // 255 one-pixel bands; the filled length is 127, so bands 0..127 are painted.
  EXPECT_EQ(half.GetPixel(0, 4), MakeARGB(255, 255, 0, 0));
  // Band 127 has stepped red down from 255 to 128 and blue up to 127.
  EXPECT_EQ(half.GetPixel(127, 4), MakeARGB(255, 128, 0, 127));
  EXPECT_EQ(half.GetPixel(128, 4), MakeARGB(255, 209, 214, 203));
  EXPECT_EQ(half.GetPixel(254, 4), MakeARGB(255, 209, 214, 203));
}

TEST_F(GradientProgressTest, PercentageTextIsFormattedAndDrawnCentred) {
  m_bar.SetRange(0, 100);
  m_bar.SetPos(5);
  // The number is right-aligned to width 3 before " %".
  EXPECT_EQ(m_bar.PercentText(), "  5 %");
  m_bar.SetPos(100);
  EXPECT_EQ(m_bar.PercentText(), "100 %");
  m_bar.SetStartColour(0x000000);
  // A near-black gradient makes the light text pixels (above 0x808080) easy to count; in a
  // 120-wide bar they must lie within x 30..90.
  m_bar.SetEndColour(0x000001);
  Resize(120, 20);
  const Image plain = m_bar.PrintClient();
  m_bar.ShowPercent(true);
  const Image withText = m_bar.PrintClient();
  int white = 0;
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 120; ++x) {
      const bool lit = (withText.GetPixel(x, y) & 0xFFFFFF) > 0x808080;
      white += lit;
      EXPECT_FALSE(lit && (x < 30 || x > 90)) << x;
    }
  }
  EXPECT_GT(white, 10);
  EXPECT_NE(plain.ToPng(), withText.ToPng());
}

TEST_F(GradientProgressTest, MessagesFromTheOwnerMoveTheBar) {
  // The lower bound is in the low word and the upper in the high word; position 100 of 0..200
  // gives 50 %.
  m_bar.SendMessage(PBM_SETRANGE, 0, MAKELPARAM(0, 200));
  m_bar.SendMessage(PBM_SETPOS, 100);
  EXPECT_EQ(m_bar.m_nUpper, 200);
  EXPECT_EQ(m_bar.GetPos(), 100);
  EXPECT_EQ(m_bar.PercentText(), " 50 %");
  // The bar reports the background as erased by returning 1.
  EXPECT_EQ(m_bar.SendMessage(WM_ERASEBKGND, 0), 1);
}

}  // namespace
