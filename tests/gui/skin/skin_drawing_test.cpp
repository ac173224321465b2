/*
 * Covers the skin drawing list and its helpers: slice, border-ring, placed-image and text items
 * added to CSkinDrawing and painted by DrawSkin into memory contexts. It also covers text layout,
 * resource and file images, regions built from alpha, and the buffered memory context. Test images
 * are 5 x 5 with one colour per column, so a sampled pixel shows which source column reached it.
 * Several tests also check, through Items and TextGroups, which additions replace an existing item
 * and which append a new one.
 */
#include "../framework/gui_test_helpers.h"

#include "framework/dialog.h"
#include "framework/resource_access.h"
#include "skin/mem_dc_ex.h"
#include "skin/skin_drawing.h"
#include "skin/skin_images.h"
#include "support/temp_folder.h"

namespace {

using namespace framework;

constexpr ARGB kColumns[5] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF};

// A 5 x 5 image whose columns have five colours; registered as a resource of its own number.
void RegisterColumns(int id, int firstColumn = 0) {
  // Column x gets kColumns[(x + firstColumn) % 5], so a firstColumn of 1 puts green in column 0
  // and shifts every colour one column left.
  Image image = Image::Create(5, 5);
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 5; ++x) {
      image.SetPixel(x, y, kColumns[(x + firstColumn) % 5]);
    }
  }
  AddResource("PNG", id, image.ToPng());
}

Image Draw(CSkinDrawing& drawing, int width, int height, CWnd* window = nullptr) {
  CDC dc;
  // A fresh memory context reads 0 wherever nothing is drawn, which later tests use to check what
  // lies outside an item.
  EXPECT_TRUE(dc.CreateMemory(width, height));
  drawing.DrawSkin(window, dc, 0, 0, width, height);
  return dc.GetBitmap();
}

TEST(SkinDrawingTest, AutomaticMarginsFollowTheSliceRules) {
  const struct {
    int size;
    int near;
    int far;
    int expectedNear;
    int expectedFar;
  } cases[] = {{5, -1, -1, 2, 2}, {160, 103, -1, 103, 56}, {80, -1, 1, 78, 1}, {10, 3, 4, 3, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    int near = c.near;
    int far = c.far;
    ResolveSliceMargins(c.size, near, far);
    EXPECT_EQ(near, c.expectedNear);
    EXPECT_EQ(far, c.expectedFar);
  }
}

TEST(SkinDrawingTest, AutomaticMarginsGiveTwoPixelEndsAndAStretchedMiddle) {
  RegisterColumns(60001);
  for (int mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    CSkinDrawing drawing;
    drawing.AddSliceImage(60001, "PNG", true, mode, 0, {-1, -1, -1, -1}, {});
    const Image result = Draw(drawing, 20, 12);
    for (int x = 0; x < 20; ++x) {
      // The 5-pixel image is stretched to 20. x 0 and 1 take columns 0 and 1, x 18 and 19 take
      // columns 3 and 4 (x - 15), and the one-pixel middle column 2 fills x 2 to 17, the same in
      // modes 0, 1 and 2.
      const ARGB expected = x < 2 ? kColumns[x] : x >= 18 ? kColumns[x - 15] : kColumns[2];
      EXPECT_EQ(result.GetPixel(x, 6), expected) << x;
      EXPECT_EQ(result.GetPixel(x, 0), expected) << x;
    }
  }
}

TEST(SkinDrawingTest, SliceWithSameMarginsReplacesItsImageOthersAppend) {
  RegisterColumns(60002, 0);
  RegisterColumns(60003, 1);
  CSkinDrawing drawing;
  drawing.AddSliceImage(60002, "PNG", true, 1, 0, {-1, -1, -1, -1}, {});
  // The arguments are the same but the image differs, so the item is replaced and (10, 5) shows
  // the second image's middle column, kColumns[3].
  drawing.AddSliceImage(60003, "PNG", true, 1, 0, {-1, -1, -1, -1}, {});
  ASSERT_EQ(drawing.Items().size(), 1u);
  EXPECT_EQ(Draw(drawing, 20, 10).GetPixel(10, 5), kColumns[3]);
  drawing.AddSliceImage(60002, "PNG", true, 1, 0, {1, -1, -1, -1}, {});
  drawing.AddSliceImage(60002, "PNG", false, 1, 0, {-1, -1, -1, -1}, {});
  drawing.AddSliceImage(60002, "PNG", true, 1, 2, {-1, -1, -1, -1}, {});
  // A different first margin, third argument or fifth argument each makes a new item, giving four.
  EXPECT_EQ(drawing.Items().size(), 4u);
}

TEST(SkinDrawingTest, SliceDrawsIntoItsRectangleWithTheRotationApplied) {
  RegisterColumns(60004);
  CSkinDrawing drawing;
  // A half turn puts the last column first.
  drawing.AddSliceImage(60004, "PNG", false, 1, 2, {-1, -1, -1, -1}, {10, 10, 20, 20});
  const Image result = Draw(drawing, 30, 30);
  EXPECT_EQ(result.GetPixel(10, 15), kColumns[4]);
  EXPECT_EQ(result.GetPixel(19, 15), kColumns[0]);
  EXPECT_EQ(result.GetPixel(9, 15), 0u);
  EXPECT_EQ(result.GetPixel(20, 15), 0u);
}

TEST(SkinDrawingTest, BorderRingsDrawOnePixelPerColourAndReplaceByRectangle) {
  CSkinDrawing drawing;
  drawing.AddBorderRings(
      {0, 0, 20, 20}, 0, 0,
      {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), 0xFFFFFFFF, RGB(9, 9, 9)});
  Image result = Draw(drawing, 20, 20);
  // COLORREF entries are drawn as opaque ARGB, one ring per pixel inward: x 0 is red, x 1 green
  // and x 2 blue.
  EXPECT_EQ(result.GetPixel(0, 10), 0xFFFF0000u);
  EXPECT_EQ(result.GetPixel(1, 10), 0xFF00FF00u);
  EXPECT_EQ(result.GetPixel(2, 10), 0xFF0000FFu);
  // The centre shows blue, the third entry, not any entry after it.
  EXPECT_EQ(result.GetPixel(10, 10), 0xFF0000FFu);
  drawing.AddBorderRings({0, 0, 20, 20}, 0, 0, {RGB(0, 0, 0)});
  // Rings for an identical rectangle replace the old ones, and a single black entry then colours
  // the centre as well.
  ASSERT_EQ(drawing.Items().size(), 1u);
  EXPECT_EQ(Draw(drawing, 20, 20).GetPixel(10, 10), 0xFF000000u);
}

TEST(SkinDrawingTest, PlacedImagesCountNegativePointsFromTheFarEdges) {
  RegisterColumns(60005);
  CSkinDrawing drawing;
  // Negative points count from the far edges: -5, -5 on a 30 x 20 target puts the 5 x 5 image at
  // (25, 15) to (29, 19).
  drawing.AddPlacedImage(60005, "PNG", -5, -5, 0);
  const Image result = Draw(drawing, 30, 20);
  EXPECT_EQ(result.GetPixel(25, 15), kColumns[0]);
  EXPECT_EQ(result.GetPixel(29, 19), kColumns[4]);
  EXPECT_EQ(result.GetPixel(24, 15), 0u);
  RegisterColumns(60006, 2);
  drawing.AddPlacedImage(60006, "PNG", -5, -5, 0);
  // The same point replaces the image, which now starts with kColumns[2]; a new point adds a
  // second item.
  ASSERT_EQ(drawing.Items().size(), 1u);
  EXPECT_EQ(Draw(drawing, 30, 20).GetPixel(25, 15), kColumns[2]);
  drawing.AddPlacedImage(60006, "PNG", 0, 0, 0);
  EXPECT_EQ(drawing.Items().size(), 2u);
}

class SkinTextTest : public gui_test::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    ASSERT_TRUE(m_window.CreateIndirect(&kForm));
    // The text tests measure from this 400 x 120 window.
    m_window.SetWindowPos(nullptr, 0, 0, 400, 120, SWP_NOMOVE | SWP_NOZORDER);
  }
  static constexpr resources::DialogTemplate kForm{9100, WS_POPUP, 100, 50, "", {}};
  CDialog m_window;
};

TEST_F(SkinTextTest, NegativeXAndZeroWidthCountFromTheWindow) {
  SkinTextStyle style;
  style.x = -100;
  style.y = -20;
  style.width = 0;
  style.height = 0;
  // Negative x and y count back from the right and bottom edges (400 - 100 = 300, 120 - 20 = 100),
  // and a zero width and height take the window's 400 x 120.
  const RectF layout = SkinTextLayout(style, &m_window);
  EXPECT_FLOAT_EQ(layout.x, 300);
  EXPECT_FLOAT_EQ(layout.y, 100);
  EXPECT_FLOAT_EQ(layout.width, 400);
  EXPECT_FLOAT_EQ(layout.height, 120);
  style.windowRelative = false;
  // Without windowRelative, the negative x is used as it stands.
  EXPECT_FLOAT_EQ(SkinTextLayout(style, &m_window).x, -100);
}

TEST_F(SkinTextTest, ChainedRunsFollowEachOtherThreePixelsBack) {
  SkinTextStyle a;
  a.text = "a";
  a.fontFamily = "Sans";
  a.x = 10;
  a.y = 5;
  a.width = 200;
  a.height = 30;
  SkinTextStyle b = a;
  b.text = "b";
  b.x = 7;
  b.y = 60;                 // ignored: the first run's line is used
  b.alignment = 0x4 | 0x1;  // forced to near
  CDC dc;
  ASSERT_TRUE(dc.CreateMemory(400, 120));
  const auto boxes = DrawSkinTextGroup(&m_window, dc, {a, b});
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_NEAR(boxes[0].x, 10, 0.5);
  // Run b starts where a ends, moved by its own x minus 3 (a.x + a.width + 7 - 3), on a's line.
  EXPECT_NEAR(boxes[1].x, boxes[0].x + boxes[0].width + 7 - 3, 0.5);
  EXPECT_NEAR(boxes[1].y, boxes[0].y, 0.5);
}

TEST_F(SkinTextTest, TextGroupsReplaceByTheirFirstPointAndAddTextUsesItsDefaults) {
  CSkinDrawing drawing;
  drawing.AddText(&m_window, "提示", "宋体", 0xFFFFF7EE, 10, true, 10, 10);
  drawing.AddText(&m_window, "还原中...", "宋体", 0xFF7E7E80, 10, false, 10, 10);
  drawing.AddText(&m_window, "other", "宋体", 0xFF000000, 9, false, 48, 105);
  // Runs at the same point (10, 10) replace each other, so that group keeps the second text, and
  // the run at (48, 105) forms a second group.
  ASSERT_EQ(drawing.TextGroups().size(), 2u);
  const SkinTextStyle& first = drawing.TextGroups()[0].front();
  EXPECT_EQ(first.text, "还原中...");
  // AddText fills in width 300, height 30, alignment 3 and font style 0.
  EXPECT_FLOAT_EQ(first.width, 300);
  EXPECT_FLOAT_EQ(first.height, 30);
  EXPECT_EQ(first.alignment, 3);
  EXPECT_EQ(first.fontStyle, 0);
  // Removes the group whose first run is at (10, 10).
  drawing.RemoveTextRuns(10, 10);
  ASSERT_EQ(drawing.TextGroups().size(), 1u);
  EXPECT_EQ(drawing.TextGroups()[0].front().text, "other");
}

TEST_F(SkinTextTest, MissingFamilyStillDrawsChineseWithShadowAndOutline) {
  SkinTextStyle style;  // "宋体" is not installed here
  style.text = "模型还原完成";
  style.size = 12;
  style.textColour = 0xFFFF0000;
  style.shadow = true;
  style.shadowColour = 0xFF0000FF;
  style.shadowOffsetX = 3;
  style.shadowOffsetY = 3;
  style.x = 5;
  style.y = 5;
  style.width = 300;
  style.height = 40;
  CDC dc;
  ASSERT_TRUE(dc.CreateMemory(400, 120));
  DrawSkinText(&m_window, dc, style);
  const Image result = dc.GetBitmap();
  int red = 0;
  int blue = 0;
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < 320; ++x) {
      red += result.GetPixel(x, y) == 0xFFFF0000u;
      blue += result.GetPixel(x, y) == 0xFF0000FFu;
    }
  }
  // The loose counts only require some red text and some blue shadow in the 320 x 60 area, showing
  // that glyphs were drawn even though the family is missing.
  EXPECT_GT(red, 50);
  EXPECT_GT(blue, 20);
}

TEST(SkinImagesTest, ResourcesAndFilesLoadOrGiveNone) {
  // Id 0 and an unregistered id both give a null image. The type must match as well, so GIF 152 is
  // null while PNG 152 is the embedded 120-wide image.
  EXPECT_TRUE(LoadResourceImage("PNG", 0).IsNull());
  EXPECT_TRUE(LoadResourceImage("PNG", 59999).IsNull());
  EXPECT_EQ(LoadResourceImage("PNG", 152).Width(), 120);
  EXPECT_TRUE(LoadResourceImage("GIF", 152).IsNull());
  // A resource added at run time stands in front of the embedded one until it is removed.
  Image replacement = Image::Create(7, 7);
  replacement.Fill(0xFF000000);
  AddResource("PNG", 152, replacement.ToPng());
  EXPECT_EQ(LoadResourceImage("PNG", 152).Width(), 7);
  RemoveResource("PNG", 152);
  EXPECT_EQ(LoadResourceImage("PNG", 152).Width(), 120);
  testing_support::TempFolder folder;
  const std::string path = folder / "face.png";
  Image image = Image::Create(3, 2);
  image.Fill(0xFF102030);
  ASSERT_TRUE(image.SavePng(path));
  const Image loaded = LoadFileImage(path);
  EXPECT_EQ(loaded.Width(), 3);
  EXPECT_EQ(loaded.GetPixel(2, 1), 0xFF102030u);
  // A missing file and a file that is not an image both give a null image.
  EXPECT_TRUE(LoadFileImage(folder / "missing.png").IsNull());
  testing_support::WriteBytes(folder / "broken.png", "not an image");
  EXPECT_TRUE(LoadFileImage(folder / "broken.png").IsNull());
}

TEST(SkinImagesTest, RegionFromImageCoversExactlyTheOpaquePixels) {
  Image image = Image::Create(6, 2);
  image.SetPixel(1, 0, 0xFF000000);
  // Alpha 1 already counts as opaque, so pixels (1, 0) and (2, 0) merge into the one rectangle {1,
  // 0, 3, 1}.
  image.SetPixel(2, 0, 0x01000000);
  image.SetPixel(5, 1, 0xFF000000);
  const CRgn region = RegionFromImage(image, 0, 0, 6, 2);
  EXPECT_EQ(region.GetRects(), (std::vector<CRect>{{1, 0, 3, 1}, {5, 1, 6, 2}}));
  const CRgn part = RegionFromImage(image, 1, 0, 2, 1);
  // The arguments are x, y, width and height, and the region is given relative to the part's
  // corner, so pixels (1, 0) and (2, 0) become {0, 0, 2, 1}.
  EXPECT_EQ(part.GetRects(), (std::vector<CRect>{{0, 0, 2, 1}}));
}

TEST(SkinImagesTest, MemoryContextReachesItsTargetOnlyWhenItGoesAway) {
  CDC target;
  ASSERT_TRUE(target.CreateMemory(30, 30));
  {
    CMemDCEx memory(&target);
    memory.FillSolidRect({5, 5, 10, 10}, RGB(0, 255, 0));
    // Drawing goes to the buffer, so the target still reads 0 inside the scope.
    EXPECT_EQ(target.GetBitmap().GetPixel(6, 6), 0u);
  }
  // Leaving the scope destroys the context, which copies the green rectangle to the target; (4,
  // 4), outside it, stays 0.
  EXPECT_EQ(target.GetBitmap().GetPixel(6, 6), 0xFF00FF00u);
  EXPECT_EQ(target.GetBitmap().GetPixel(4, 4), 0u);
}

}  // namespace
