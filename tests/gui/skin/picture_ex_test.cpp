/*
 * Exercises the animated picture control against GIF and PNG data built in memory. Flat and Gif
 * write frames through the GIF writer with the eight-colour kPalette, and ColourCycle gives each
 * frame a distinct colour so every frame switch is visible. The fixture hosts one control in a
 * popup dialog, and Painted and ColourChanges read back what it draws, so that timing, disposal,
 * damaged input, teardown and decoding can be checked. Each test reloads the same control, so a
 * load must replace whatever was loaded before.
 */
#include "skin/picture_ex.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <vector>

#include "../framework/gui_test_helpers.h"
#include "framework/dialog.h"
#include "framework/resource_access.h"
#include "support/gif/gif_reader.h"
#include "support/gif/gif_writer.h"

namespace {

using namespace framework;
using Clock = std::chrono::steady_clock;

constexpr resources::DialogTemplate kHost{9931, WS_POPUP | WS_VISIBLE, 120, 90, "Picture", {}};
constexpr int kPictureId = 1005;

// Palette entries of the test files, and the colours they show as (0x00RRGGBB).
const std::vector<uint32_t> kPalette = {0xE01010, 0x10C020, 0x1030E0, 0xF0F0F0,
                                        0x101010, 0x808080, 0xE0E020, 0x20E0E0};

// A frame filled with one palette index over the given rectangle; indices holds width * height
// entries, one per pixel.
gif::FrameToWrite Flat(int left, int top, int width, int height, uint8_t colour, int delay,
                       int disposal = 0) {
  gif::FrameToWrite frame;
  frame.left = left;
  frame.top = top;
  frame.width = width;
  frame.height = height;
  frame.delay = delay;
  frame.disposal = disposal;
  frame.indices.assign(static_cast<std::size_t>(width * height), colour);
  return frame;
}

std::vector<uint8_t> Gif(int side, std::vector<gif::FrameToWrite> frames) {
  gif::ImageToWrite image;
  image.width = side;
  image.height = side;
  image.palette = kPalette;
  image.frames = std::move(frames);
  return gif::WriteGif(image);
}

// Frames of one colour each over the whole canvas, all with the same delay.
std::vector<uint8_t> ColourCycle(int frames, int delay) {
  std::vector<gif::FrameToWrite> written;
  for (int i = 0; i < frames; ++i) {
    // i % 8 walks all eight palette entries, so with eight frames no two neighbours share a colour
    // and each frame change is a colour change.
    written.push_back(Flat(0, 0, 16, 16, static_cast<uint8_t>(i % 8), delay));
  }
  return Gif(16, written);
}

class PictureExTest : public gui_test::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    host = std::make_unique<CDialog>();
    ASSERT_TRUE(host->CreateIndirect(&kHost));
    picture = std::make_unique<CPictureEx>();
    ASSERT_TRUE(picture->CreateControl(kClassStatic, "", WS_CHILD | WS_VISIBLE, {10, 10, 20, 20},
                                       host.get(), kPictureId));
    gui_test::WaitShown(*host);
  }
  void TearDown() override {
    // The control goes before its host dialog, and the pump drains the messages the two teardowns
    // leave queued.
    picture.reset();
    host.reset();
    PumpFor(50);
  }

  // What the control paints at a point, as 0x00RRGGBB.
  uint32_t Painted(int x, int y) { return picture->PrintClient().GetPixel(x, y) & 0xFFFFFF; }

  // The moments at which the painted colour at (1, 1) changed, the first one included.
  std::vector<Clock::time_point> ColourChanges(int count, int timeoutMilliseconds) {
    std::vector<Clock::time_point> changes;
    // No masked 24-bit colour can equal 0xFFFFFFFF, so the first reading is always recorded; after
    // that, each PumpUntil waits up to 20 ms for a different colour. The loop stops at count
    // changes or at the deadline, so callers compare the size with what they asked for.
    uint32_t last = 0xFFFFFFFF;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    while (static_cast<int>(changes.size()) < count && Clock::now() < deadline) {
      PumpUntil([&] { return Painted(1, 1) != last; }, 20);
      const uint32_t now = Painted(1, 1);
      if (now != last) {
        changes.push_back(Clock::now());
        last = now;
      }
    }
    return changes;
  }

  std::unique_ptr<CDialog> host;
  std::unique_ptr<CPictureEx> picture;
};

TEST_F(PictureExTest, FramesFollowTheirDelays) {
  const struct {
    int delay;
    int expectedMilliseconds;
  } cases[] = {{10, 100}, {2, 100}, {50, 500}, {-1, 100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.delay);
    // FrameDuration takes the GIF delay in hundredths of a second: 10 gives 100 ms and 50 gives
    // 500 ms, while 2 and -1 also give 100 ms.
    EXPECT_EQ(CPictureEx::FrameDuration(c.delay, 0), c.expectedMilliseconds);
    ASSERT_TRUE(picture->LoadPictureData(ColourCycle(8, c.delay)));
    ASSERT_EQ(picture->GetFrameCount(), 8);
    picture->StartAnimation();
    EXPECT_TRUE(picture->IsAnimating());
    // Slow frames get fewer transitions to stay within the 8000 ms budget: 4 x 500 ms, or 8 x 100
    // ms.
    const int transitions = c.expectedMilliseconds >= 500 ? 4 : 8;
    // One more change than transitions is asked for, because the first recorded change is only the
    // colour showing when watching starts.
    const auto changes = ColourChanges(transitions + 1, 8000);
    picture->StopAnimation();
    ASSERT_EQ(static_cast<int>(changes.size()), transitions + 1);
    std::vector<double> intervals;
    for (std::size_t i = 1; i < changes.size(); ++i) {
      intervals.push_back(
          std::chrono::duration<double, std::milli>(changes[i] - changes[i - 1]).count());
    }
    std::sort(intervals.begin(), intervals.end());
    // The median ignores a few intervals stretched or shortened by scheduling; for 100 ms it must
    // lie between 75 and 175 ms.
    const double median = intervals[intervals.size() / 2];
    EXPECT_GE(median, c.expectedMilliseconds * 0.75);
    EXPECT_LE(median, c.expectedMilliseconds * 1.75);
  }
}

TEST_F(PictureExTest, StillPicturesAreDrawnOnceAtTheirOwnSize) {
  Image png = Image::Create(37, 23);
  png.Fill(0xFF2050A0);
  const std::vector<uint8_t> pngBytes = png.ToPng();
  const struct {
    const char* name;
    std::vector<uint8_t> data;
    CSize size;
    uint32_t colour;
  } cases[] = {{"png", pngBytes, {37, 23}, 0x2050A0},
               {"one-frame gif", Gif(16, {Flat(0, 0, 16, 16, 2, 10)}), {16, 16}, 0x1030E0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(picture->LoadPictureData(c.data));
    EXPECT_EQ(picture->GetPictureSize(), c.size);
    picture->StartAnimation();
    EXPECT_FALSE(picture->IsAnimating());
    // A still picture reports 0 frames, even when it is a one-frame GIF, and StartAnimation leaves
    // it still.
    EXPECT_EQ(picture->GetFrameCount(), 0);
    PumpFor(100);
    CRect rect;
    picture->GetWindowRect(&rect);
    // The control's window takes the picture's own size.
    EXPECT_EQ(rect.Width(), c.size.cx);
    EXPECT_EQ(rect.Height(), c.size.cy);
    EXPECT_EQ(Painted(0, 0), c.colour);
    EXPECT_EQ(Painted(c.size.cx - 1, c.size.cy - 1), c.colour);
    // ScreenPixel reads the real screen two pixels inside the window, so the picture must be on
    // screen and not only in PrintClient.
    EXPECT_EQ(gui_test::ScreenPixel(rect.left + 2, rect.top + 2), c.colour);
    // Nothing changes afterwards: no frame timer runs.
    EXPECT_EQ(ColourChanges(2, 400).size(), 1u);
  }
  // Positive control: the same watch sees an animation's frames change.
  ASSERT_TRUE(picture->LoadPictureData(ColourCycle(2, 10)));
  picture->StartAnimation();
  // Two 100 ms frames give a second colour within 400 ms, so the count of 1 above means no timer
  // ran, not a watch too slow to notice.
  EXPECT_EQ(ColourChanges(2, 400).size(), 2u);
}

TEST_F(PictureExTest, DisposalDecidesWhatAFrameLeavesBehind) {
  // A COLORREF holds 0x00BBGGRR, so this background paints as 0x603090.
  constexpr COLORREF kBackground = RGB(0x60, 0x30, 0x90);
  const struct {
    int disposal;
    uint32_t left;  // at (1, 1) once the third frame shows
  } cases[] = {{0, 0x10C020}, {1, 0x10C020}, {2, 0x603090}, {3, 0xE01010}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.disposal);
    // A red canvas, a green square at the top left with the disposal, then a blue square at
    // the bottom right that stays a second.
    ASSERT_TRUE(
        picture->LoadPictureData(Gif(8, {Flat(0, 0, 8, 8, 0, 5), Flat(0, 0, 4, 4, 1, 5, c.disposal),
                                         Flat(4, 4, 4, 4, 2, 100)})));
    picture->FillPictureBackground(kBackground);
    picture->StartAnimation();
    // Blue at (5, 5) means the third frame is showing and the green frame's disposal has been
    // applied.
    ASSERT_TRUE(PumpUntil([&] { return Painted(5, 5) == 0x1030E0; }, 3000));
    EXPECT_EQ(Painted(1, 1), c.left);
    picture->StopAnimation();
  }
}

TEST_F(PictureExTest, FramesBeforeDamageStillPlay) {
  const std::vector<uint8_t> whole = ColourCycle(3, 5);
  const gif::GifLayout layout = gif::ReadGifLayout(whole);
  ASSERT_EQ(layout.frames.size(), 3u);
  std::vector<uint8_t> truncated(whole.begin(), whole.end() - 5);
  std::vector<uint8_t> unknown = whole;
  // Writing 0x7F over the first byte of the third frame's block leaves a block the reader does not
  // know.
  unknown[layout.frames[2].start] = 0x7F;
  const struct {
    const char* name;
    std::vector<uint8_t> data;
  } cases[] = {{"truncated", truncated}, {"unknown block", unknown}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(picture->LoadPictureData(c.data));
    // The load succeeds with the frames read before the damage, so only the third frame is lost.
    EXPECT_EQ(picture->GetFrameCount(), 2);
    picture->StartAnimation();
    std::vector<uint32_t> seen;
    const auto until = Clock::now() + std::chrono::milliseconds(700);
    while (Clock::now() < until) {
      PumpFor(10);
      // Each distinct colour at (1, 1) is kept once over 700 ms of playing. Sorted, only green
      // (index 1) and red (index 0) may appear, and never the third frame's blue.
      if (std::find(seen.begin(), seen.end(), Painted(1, 1)) == seen.end()) {
        seen.push_back(Painted(1, 1));
      }
    }
    picture->StopAnimation();
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<uint32_t>{0x10C020, 0xE01010}));
  }
  // Nothing to show at all is refused, and starting then does nothing.
  const std::vector<uint8_t> header(whole.begin(), whole.begin() + 13 + 24);
  EXPECT_FALSE(picture->LoadPictureData(header));
  EXPECT_FALSE(picture->LoadPictureData(std::vector<uint8_t>{'n', 'o', 'p', 'e'}));
  // The earlier successful load is gone as well: after a refused load there is nothing to start.
  picture->StartAnimation();
  EXPECT_FALSE(picture->IsAnimating());
}

TEST_F(PictureExTest, DestroyingTheWindowWhileAnimatingEndsTheAnimation) {
  ASSERT_TRUE(picture->LoadPictureData(ColourCycle(4, 5)));
  picture->StartAnimation();
  ASSERT_EQ(ColourChanges(3, 2000).size(), 3u);  // it runs
  // Destroying the host also destroys the child window, and the control must stop animating with
  // it.
  host->DestroyWindow();
  EXPECT_FALSE(picture->IsAnimating());
  PumpFor(300);  // a frame timer left behind would fire into the gone window here
  // The object itself going away while a frame waits is just as quiet.
  auto second = std::make_unique<CDialog>();
  ASSERT_TRUE(second->CreateIndirect(&kHost));
  // A raw pointer lets the object be deleted at a chosen moment, while its window is alive and a
  // frame is pending.
  auto* inner = new CPictureEx();
  ASSERT_TRUE(inner->CreateControl(kClassStatic, "", WS_CHILD | WS_VISIBLE, {0, 0, 5, 5},
                                   second.get(), kPictureId));
  ASSERT_TRUE(inner->LoadPictureData(ColourCycle(4, 5)));
  inner->StartAnimation();
  PumpFor(120);
  delete inner;
  PumpFor(300);
  second->DestroyWindow();
}

TEST_F(PictureExTest, DecoderAgreesWithTheSystemImageLoader) {
  // A noisy, partly transparent frame at an offset, cut out the way the picture loader of the
  // platform would be handed it.
  std::mt19937 random(11);
  gif::FrameToWrite frame = Flat(3, 2, 40, 30, 0, 10);
  frame.transparentIndex = 5;
  for (uint8_t& index : frame.indices) {
    index = static_cast<uint8_t>(random() % 8);
  }
  const std::vector<uint8_t> file = Gif(48, {Flat(0, 0, 48, 48, 4, 10), frame});
  const gif::GifLayout layout = gif::ReadGifLayout(file);
  ASSERT_EQ(layout.frames.size(), 2u);
  const auto ours = gif::DecodeFrame(file, layout, layout.frames[1]);
  ASSERT_TRUE(ours);
  // ExtractFrameGif cuts the second frame out as a GIF of its own for the platform loader. Its
  // pixels sit at the frame's offset (3, 2) on the canvas, while DecodeFrame's argb holds only the
  // 40 x 30 frame, row by row.
  const Image system = Image::FromBytes(gif::ExtractFrameGif(file, layout, layout.frames[1]));
  ASSERT_FALSE(system.IsNull());
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 40; ++x) {
      const uint32_t mine = ours->argb[static_cast<std::size_t>(y * 40 + x)];
      const uint32_t theirs = system.GetPixel(3 + x, 2 + y);
      // Transparency must agree at every pixel. Colours are compared only where the pixel is
      // opaque, which leaves the colour of fully transparent pixels out of the comparison.
      ASSERT_EQ(mine >> 24 == 0, theirs >> 24 == 0) << x << "," << y;
      if (mine >> 24) {
        ASSERT_EQ(mine, theirs) << x << "," << y;
      }
    }
  }
}

TEST_F(PictureExTest, TheProgramsAnimationLoadsFromItsResource) {
  ASSERT_TRUE(picture->LoadGifResource());
  EXPECT_EQ(picture->GetPictureSize(), (CSize{58, 58}));
  EXPECT_GT(picture->GetFrameCount(), 1);
  picture->FillPictureBackground(0x624530);
  picture->StartAnimation();
  EXPECT_TRUE(picture->IsAnimating());
  PumpFor(150);
  // The background is a COLORREF, 0x00BBGGRR, so 0x624530 shows as 0x304562 where the frame is
  // transparent.
  EXPECT_EQ(Painted(0, 0), 0x304562u);  // the corner shows the background through the frame
  picture->StopAnimation();
  // Without the resource the load fails.
  const std::span<const uint8_t> bytes = FindResourceBytes("GIF", CPictureEx::kGifResourceId);
  const std::vector<uint8_t> saved(bytes.begin(), bytes.end());
  // An empty resource under the same number stands in front of the real one, so the load finds no
  // data. The saved bytes are put back afterwards so the resource loads again.
  AddResource("GIF", CPictureEx::kGifResourceId, {});
  EXPECT_FALSE(picture->LoadGifResource());
  AddResource("GIF", CPictureEx::kGifResourceId, saved);
  EXPECT_TRUE(picture->LoadGifResource());
}

}  // namespace
