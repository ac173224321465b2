/*
 * Tests the drawing layer on its own: rotating and flipping images by code, stretched and tiled
 * drawing, colour matrices and viewport origins, rounded rectangles, region combination, text
 * drawing with font fallback, string alignment and measurement, decoding of embedded images and
 * the string table. Each test builds an image or a memory device context, draws into it, and reads
 * pixels or measured rectangles back to compare with exact values. The two tests that draw text
 * call InitFramework first.
 */
#include <gtest/gtest.h>

#include "framework/dc.h"
#include "framework/dialog.h"
#include "framework/image.h"
#include "framework/region.h"
#include "framework/wnd.h"
#include "resource_table.h"

namespace {

using namespace framework;

constexpr ARGB kRed = 0xFFFF0000;
constexpr ARGB kGreen = 0xFF00FF00;
constexpr ARGB kBlue = 0xFF0000FF;
constexpr ARGB kWhite = 0xFFFFFFFF;

// A 2 x 3 image whose every pixel is distinct, so that any rotation or flip can be told apart.
Image Numbered() {
  Image image = Image::Create(2, 3);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 2; ++x) {
      // Pixel (x, y) gets red 10 * (y * 2 + x + 1), so the rows read 10 20 / 30 40 / 50 60; for
      // example (1, 2) gets 60.
      image.SetPixel(x, y, MakeARGB(255, 10 * (y * 2 + x + 1), 0, 0));
    }
  }
  return image;
}

// Turns a pixel back into its number by dividing the red channel by ten, e.g. red 60 gives 6.
int Tag(ARGB pixel) { return static_cast<int>((pixel >> 16) & 0xFF) / 10; }

TEST(DrawingTest, RotateFlipCodesFollowTheGdiPlusTypes) {
  // Rows of tags of the result, for each of the eight codes; the source is
  //   1 2
  //   3 4
  //   5 6
  const struct {
    // Width is 2 for codes that keep the orientation and 3 for those that turn a quarter, since
    // those make the 2 x 3 source 3 x 2; for code 1 the first row 5 3 1 is the source's left
    // column read from the bottom up.
    int code;
    int width;
    std::vector<int> tags;
  } cases[] = {
      {0, 2, {1, 2, 3, 4, 5, 6}}, {1, 3, {5, 3, 1, 6, 4, 2}}, {2, 2, {6, 5, 4, 3, 2, 1}},
      {3, 3, {2, 4, 6, 1, 3, 5}}, {4, 2, {2, 1, 4, 3, 6, 5}}, {5, 3, {1, 3, 5, 2, 4, 6}},
      {6, 2, {5, 6, 3, 4, 1, 2}}, {7, 3, {6, 4, 2, 5, 3, 1}},
  };
  const Image source = Numbered();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    const Image turned = source.RotateFlip(c.code);
    // ASSERT rather than EXPECT, so a wrong width ends the test before the rows of tags are
    // compared.
    ASSERT_EQ(turned.Width(), c.width);
    std::vector<int> tags;
    for (int y = 0; y < turned.Height(); ++y) {
      for (int x = 0; x < turned.Width(); ++x) {
        tags.push_back(Tag(turned.GetPixel(x, y)));
      }
    }
    EXPECT_EQ(tags, c.tags);
  }
}

TEST(DrawingTest, StretchedBandsDoNotBleedAndTilesRepeatAtNaturalSize) {
  Image strip = Image::Create(3, 1);
  strip.SetPixel(0, 0, kRed);
  strip.SetPixel(1, 0, kGreen);
  strip.SetPixel(2, 0, kBlue);
  CDC dc;
  ASSERT_TRUE(dc.CreateMemory(20, 2));
  // Only the green middle pixel, stretched with the bicubic filter over 20 pixels.
  dc.DrawImage(strip, {0, 0, 20, 1}, {1, 0, 2, 1});
  // The 3-pixel strip repeats unscaled over a 7-pixel destination, so it runs red green blue red
  // green blue red.
  dc.DrawImageTiled(strip, {0, 1, 7, 1}, {0, 0, 3, 1});
  const Image result = dc.GetBitmap();
  // The source rectangle holds only the middle pixel, so every stretched pixel must stay pure
  // green; sampling the red or blue neighbours would tint the ends.
  for (int x = 0; x < 20; ++x) {
    EXPECT_EQ(result.GetPixel(x, 0), kGreen) << x;
  }
  const ARGB tiled[] = {kRed, kGreen, kBlue, kRed, kGreen, kBlue, kRed};
  for (int x = 0; x < 7; ++x) {
    EXPECT_EQ(result.GetPixel(x, 1), tiled[x]) << x;
  }
  // The tiled destination ends before x = 7, so that pixel keeps the memory context's zero.
  EXPECT_EQ(result.GetPixel(7, 1), 0u);
}

TEST(DrawingTest, ColourMatrixGreysAndViewportMovesTheOrigin) {
  Image red = Image::Create(1, 1);
  red.SetPixel(0, 0, kRed);
  ColorMatrix grey{};
  // Rows are the input channels and columns the outputs; pure red gives 255 * 0.3 = 76.5 in each
  // output, which must come out as 77.
  for (int output = 0; output < 3; ++output) {
    grey[0][output] = 0.3f;
    grey[1][output] = 0.59f;
    grey[2][output] = 0.11f;
  }
  grey[3][3] = 1.0f;
  grey[4][4] = 1.0f;
  EXPECT_EQ(red.WithColorMatrix(grey).GetPixel(0, 0), MakeARGB(255, 77, 77, 77));

  CDC dc;
  ASSERT_TRUE(dc.CreateMemory(10, 10));
  // With the origin at (-5, -5), logical (5, 5) lands on device pixel (0, 0), so the clip box in
  // logical units becomes {5, 5, 15, 15}.
  dc.SetViewportOrg(-5, -5);
  EXPECT_EQ(dc.GetClipBox(), (CRect{5, 5, 15, 15}));
  dc.FillSolidRect({5, 5, 6, 6}, RGB(0, 0, 255));
  EXPECT_EQ(dc.GetBitmap().GetPixel(0, 0), kBlue);
}

TEST(DrawingTest, RoundRectDrawsPenOutsideAndBrushInsideWithRoundCorners) {
  CDC dc;
  ASSERT_TRUE(dc.CreateMemory(20, 20));
  dc.RoundRect({0, 0, 20, 20}, 10, 10, RGB(255, 0, 0), RGB(0, 0, 255));
  const Image result = dc.GetBitmap();
  // The pen colours the top edge at (10, 0), the brush fills the centre, and the 10 x 10 rounding
  // leaves the corner at alpha zero.
  EXPECT_EQ(result.GetPixel(10, 0), kRed);
  EXPECT_EQ(result.GetPixel(10, 10), kBlue);
  EXPECT_EQ(result.GetPixel(0, 0) >> 24, 0u);  // the corner stays empty
}

TEST(DrawingTest, EllipseAndRectRegionsCombine) {
  CRgn region = CRgn::FromRect({0, 0, 20, 20});
  // Cuts the top-left 5 x 5 square out, then adds back whatever of it lies inside the ellipse: (0,
  // 0) stays out, (4, 4) comes back, (1, 5) was never cut, and the bounding box stays the full
  // square.
  region.Combine(CRgn::FromRect({0, 0, 5, 5}), CRgn::RGN_DIFF);
  region.Combine(CRgn::FromEllipse({0, 0, 10, 10}), CRgn::RGN_OR);
  EXPECT_FALSE(region.PtInRegion(0, 0));
  EXPECT_TRUE(region.PtInRegion(4, 4));
  EXPECT_TRUE(region.PtInRegion(1, 5));
  EXPECT_TRUE(region.PtInRegion(19, 19));
  EXPECT_EQ(region.GetBox(), (CRect{0, 0, 20, 20}));
}

int InkPixels(const Image& image) {
  int ink = 0;
  for (int y = 0; y < image.Height(); ++y) {
    for (int x = 0; x < image.Width(); ++x) {
      // Text is drawn opaque black on a transparent context, so alpha above 0x80 counts as ink.
      ink += (image.GetPixel(x, y) >> 24) > 0x80 ? 1 : 0;
    }
  }
  return ink;
}

Image DrawText(const std::string& text, const std::string& family) {
  CDC dc;
  EXPECT_TRUE(dc.CreateMemory(120, 40));
  dc.DrawString(text, {family, 14.0f, 0}, {0, 0, 120, 40}, {}, 0xFF000000);
  return dc.GetBitmap();
}

TEST(DrawingTest, MissingFamilyFallsBackToSansAndStillDrawsChineseGlyphs) {
  ASSERT_TRUE(InitFramework());
  // The fallback check only means something while this family is absent; the fallback drawing must
  // then be the same PNG as an explicit Sans drawing.
  EXPECT_FALSE(IsFontFamilyInstalled("宋体"));
  const Image fallback = DrawText("宋体字", "宋体");
  const Image sans = DrawText("宋体字", "Sans");
  EXPECT_GT(InkPixels(fallback), 60);
  EXPECT_EQ(fallback.ToPng(), sans.ToPng());
  // Three missing-glyph boxes would look nothing like the real characters.
  EXPECT_NE(fallback.ToPng(),
            DrawText("\xf3\xbf\xbf\xbd\xf3\xbf\xbf\xbd\xf3\xbf\xbf\xbd", "Sans").ToPng());
}

TEST(DrawingTest, StringsAlignInTheirLayoutAndMeasure) {
  ASSERT_TRUE(InitFramework());
  CDC dc;
  ASSERT_TRUE(dc.CreateMemory(200, 60));
  const FontSpec font{"Sans", 10.0f, 0};
  const RectF near = dc.MeasureString("abc", font, {10, 10, 180, 40}, {});
  StringFormat centred;
  centred.horizontal = StringFormat::Align::Center;
  centred.vertical = StringFormat::Align::Center;
  const RectF middle = dc.MeasureString("abc", font, {10, 10, 180, 40}, centred);
  StringFormat far;
  far.horizontal = StringFormat::Align::Far;
  far.vertical = StringFormat::Align::Far;
  const RectF end = dc.MeasureString("abc", font, {10, 10, 180, 40}, far);
  EXPECT_FLOAT_EQ(near.x, 10);
  EXPECT_FLOAT_EQ(near.y, 10);
  EXPECT_GT(near.width, 10);
  // With a measured width of 20, for example, the centred text would start at 10 + (180 - 20) / 2
  // = 90; the far alignment ends at 10 + 180 = 190 and 10 + 40 = 50.
  EXPECT_NEAR(middle.x, 10 + (180 - near.width) / 2, 1.0);
  EXPECT_NEAR(middle.y, 10 + (40 - near.height) / 2, 1.0);
  EXPECT_NEAR(end.x + end.width, 190, 1.0);
  EXPECT_NEAR(end.y + end.height, 50, 1.0);

  StringFormat trimmed;
  trimmed.ellipsis = true;
  trimmed.noWrap = true;
  const RectF cut =
      dc.MeasureString("a very long text that cannot fit", font, {0, 0, 60, 20}, trimmed);
  // With ellipsis and no wrapping, the long text is cut to fit within the 60-pixel layout width.
  EXPECT_LE(cut.width, 60);
}

TEST(DrawingTest, EmbeddedImagesDecodeByNumber) {
  const struct {
    int id;
    int width;
    int height;
  } cases[] = {{131, 200, 160}, {134, 120, 25}, {139, 120, 80}, {147, 464, 36}, {152, 120, 100},
               {153, 280, 28},  {154, 72, 18},  {155, 280, 26}, {156, 960, 20}, {157, 960, 20}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const auto images = resources::EmbeddedImages();
    const auto found = std::find_if(images.begin(), images.end(),
                                    [&](const auto& entry) { return entry.id == c.id; });
    ASSERT_NE(found, images.end());
    const Image image = Image::FromBytes({found->data, found->size});
    EXPECT_EQ(image.Width(), c.width);
    EXPECT_EQ(image.Height(), c.height);
  }
  // Empty bytes, four bytes that are no image and a missing file each give a null image.
  EXPECT_TRUE(Image::FromBytes({}).IsNull());
  const uint8_t garbage[] = {1, 2, 3, 4};
  EXPECT_TRUE(Image::FromBytes(garbage).IsNull());
  EXPECT_TRUE(Image::FromFile("/nonexistent/image.png").IsNull());
}

TEST(DrawingTest, StringTableTextsComeInTheSystemCodePage) {
  EXPECT_EQ(LoadStringResource(102), "Vestra");
  EXPECT_EQ(LoadStringResource(113), "下载中...");
  EXPECT_EQ(LoadStringResource(142), "正在更新服装文件");
  EXPECT_EQ(LoadStringResource(141), "");
}

}  // namespace
