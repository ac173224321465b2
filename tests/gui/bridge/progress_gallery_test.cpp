#include <filesystem>
#include <functional>
#include <string>

#include "progress_test_helpers.h"

// The progress window as the player sees it, in each state it can end in and while it works:
// kept as screenshots (test artefacts) and checked pixel by pixel where the layout puts things.
namespace {

using namespace progress_test;
using framework::ARGB;
using framework::CPoint;
using framework::CRect;
using framework::Image;

const fs::path kArtifacts = VESTRA_ARTIFACT_DIR;

uint32_t Red(ARGB pixel) { return (pixel >> 16) & 0xFF; }
uint32_t Green(ARGB pixel) { return (pixel >> 8) & 0xFF; }
uint32_t Blue(ARGB pixel) { return pixel & 0xFF; }
bool IsTitleBand(ARGB pixel) { return Blue(pixel) > Red(pixel) + 40; }
bool IsWarm(ARGB pixel) { return Red(pixel) > 0xC0 && Blue(pixel) < 0x60; }
bool IsBarGreen(ARGB pixel) {
  return Green(pixel) > Red(pixel) + 40 && Green(pixel) > Blue(pixel) + 80;
}
bool IsBody(ARGB pixel) { return (pixel & 0xFFFFFF) == 0xF7F8FB; }

// Pixels of the rectangle for which the test holds.
int Count(const Image& image, const CRect& rect, const std::function<bool(ARGB)>& test) {
  int count = 0;
  for (int y = rect.top; y < rect.bottom; ++y) {
    for (int x = rect.left; x < rect.right; ++x) {
      count += test(image.GetPixel(x, y)) ? 1 : 0;
    }
  }
  return count;
}

// Text in the completion colour (14, 68, 122) and in the status colour (126, 126, 128), with
// the tolerance antialiasing needs.
bool IsCompletionInk(ARGB pixel) { return Blue(pixel) > Red(pixel) + 60 && Red(pixel) < 90; }
bool IsStatusInk(ARGB pixel) {
  return Red(pixel) < 190 && Red(pixel) + 12 > Blue(pixel) && Blue(pixel) + 12 > Red(pixel);
}

const CRect kCompletionArea{88, 86, 340, 106};
const CRect kStatusArea{48, 105, 218, 125};
const CRect kBarArea{49, 81, 339, 98};

// Where a control sits in its window's client pixels.
CRect Placed(CChangeSKinPopWnd& window, framework::CWnd& control) {
  CRect rect;
  control.GetWindowRect(&rect);
  window.ScreenToClient(&rect);
  return rect;
}

// What the window painted, and where its controls were then.
struct Shot {
  Image image;
  CRect close;
  CRect finish;
  CRect bar;
};

// Keeps what the window paints and what the screen shows, and checks that they agree.
Shot Shoot(CChangeSKinPopWnd& window, const std::string& name) {
  fs::create_directories(kArtifacts);
  const Image painted = window.PrintClient();
  EXPECT_TRUE(painted.SavePng((kArtifacts / (name + ".png")).string()));
  CRect rect;
  window.GetWindowRect(&rect);
  GdkPixbuf* screen = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), rect.left, rect.top,
                                                 rect.Width(), rect.Height());
  EXPECT_NE(screen, nullptr);
  if (screen) {
    EXPECT_TRUE(gdk_pixbuf_save(screen, (kArtifacts / (name + "_screen.png")).c_str(), "png",
                                nullptr, nullptr));
    g_object_unref(screen);
  }
  const CPoint middle = gui_test::ScreenPoint(window, 60, 150);
  EXPECT_EQ(gui_test::ScreenPixel(middle.x, middle.y), painted.GetPixel(60, 150) & 0xFFFFFF);
  return {painted, Placed(window, window.m_btnClose), Placed(window, window.m_btnFinish),
          Placed(window, window.m_progress)};
}

void ExpectFrame(const Shot& shot) {
  const Image& shown = shot.image;
  EXPECT_EQ(shown.Width(), CChangeSKinPopWnd::kWidth);
  EXPECT_EQ(shown.Height(), CChangeSKinPopWnd::kHeight);
  EXPECT_TRUE(IsTitleBand(shown.GetPixel(200, 5)));
  EXPECT_TRUE(IsBody(shown.GetPixel(20, 150)));
  // The title in its light colour on the band.
  EXPECT_GT(Count(shown, {10, 10, 50, 28}, [](ARGB p) { return Red(p) > 0xD0; }), 10);
  EXPECT_EQ(shot.close, (CRect{362, 3, 380, 21}));
  const CRect& finish = shot.finish;
  EXPECT_EQ(CPoint(finish.left, finish.top), (CPoint{297, 169}));
  EXPECT_LE(finish.right, CChangeSKinPopWnd::kWidth);
  EXPECT_LE(finish.bottom, CChangeSKinPopWnd::kHeight);
}

class ProgressGalleryTest : public ProgressWindowTest {};

TEST_F(ProgressGalleryTest, WhileDownloading) {
  StartServer("limit_rate 1m;");
  MakeArchive(server_->root() + "slow_0404.zip", "slow.upk", net_testing::PatternBytes(16 << 20));
  WatchedWindow window(1);
  window.m_requests = {SlowPack()};
  Shot shot;
  RunModal(window, [&] {
    ASSERT_TRUE(framework::PumpUntil([&] { return window.m_progress.GetPos() >= 8; }, 20000));
    framework::PumpFor(100);
    shot = Shoot(window, "bridge_progress_downloading");
    ClickCentre(window.m_btnClose);
  });
  ASSERT_FALSE(shot.image.IsNull());
  ExpectFrame(shot);
  const Image& shown = shot.image;
  // The bar: green from its left end, its background to the right, status line in grey.
  EXPECT_EQ(shot.bar, kBarArea);
  EXPECT_TRUE(IsBarGreen(shown.GetPixel(52, 89)));
  EXPECT_EQ(shown.GetPixel(335, 89) & 0xFFFFFF, 0xD1D6CBu);
  EXPECT_GT(Count(shown, kStatusArea, IsStatusInk), 40);
  EXPECT_EQ(Count(shown, kCompletionArea, IsCompletionInk), 0);
  // The finish button waits, greyed.
  const CRect& finish = shot.finish;
  EXPECT_FALSE(IsWarm(shown.GetPixel(finish.left + 3, finish.top + finish.Height() / 2)));
}

TEST_F(ProgressGalleryTest, WhileWaitingForTheWorkerAfterAClose) {
  WatchedWindow window(1);
  window.m_requests = demoRequests_;
  Shot shot;
  window.onStatus = [&](WatchedWindow& shown, int, int status) {
    if (status != engine::StatusApplyDone || !shot.image.IsNull()) {
      return;
    }
    // The worker waits for this handler, so the window stays in its closing state meanwhile.
    gui_test::WaitShown(shown);
    ClickCentre(shown.m_btnClose);
    framework::PumpFor(150);
    shot = Shoot(shown, "bridge_progress_closing");
  };
  EXPECT_EQ(RunModalFor(window, 60000), 2);
  ASSERT_FALSE(shot.image.IsNull());
  ExpectFrame(shot);
  const Image& shown = shot.image;
  // Both buttons show their disabled faces: the grey of the close strip's last frame and of the
  // push strip's.
  EXPECT_EQ(shown.GetPixel(shot.close.left + 3, shot.close.top + 9) & 0xFFFFFF, 0x6A6E78u);
  const CRect& finish = shot.finish;
  EXPECT_FALSE(IsWarm(shown.GetPixel(finish.left + 3, finish.top + finish.Height() / 2)));
  EXPECT_EQ(Count(shown, kCompletionArea, IsCompletionInk), 0);
}

struct EndState {
  const char* name;
  int mode;
  std::vector<int> requests;  // -1: a pack the server does not have
};

class ProgressEndStateTest : public ProgressWindowTest,
                             public ::testing::WithParamInterface<EndState> {};

TEST_P(ProgressEndStateTest, ShowsTheCompletionWithTheFinishButton) {
  const EndState& state = GetParam();
  WatchedWindow window(state.mode);
  for (const int index : state.requests) {
    window.m_requests.push_back(index < 0 ? MissingPack()
                                          : demoRequests_[static_cast<std::size_t>(index)]);
  }
  Shot shot;
  RunModal(window, [&] {
    ASSERT_TRUE(WaitForWorker(window));
    shot = Shoot(window, std::string("bridge_progress_") + state.name);
    ClickCentre(window.m_btnFinish);
  });
  ASSERT_FALSE(shot.image.IsNull());
  ExpectFrame(shot);
  const Image& shown = shot.image;
  // The completion in dark blue, no bar, no status line, and the finish button lit.
  EXPECT_GT(Count(shown, kCompletionArea, IsCompletionInk), 40);
  EXPECT_EQ(Count(shown, kBarArea, IsBarGreen), 0);
  EXPECT_EQ(Count(shown, {48, 106, 88, 125}, IsStatusInk), 0);
  const CRect& finish = shot.finish;
  EXPECT_TRUE(IsWarm(shown.GetPixel(finish.left + 3, finish.top + finish.Height() / 2)));
  // Its caption in light letters on the warm face.
  EXPECT_GT(Count(shown, finish, [](ARGB p) { return Blue(p) > 0xE0 && Red(p) > 0xE0; }), 10);
}

void PrintTo(const EndState& state, std::ostream* out) { *out << state.name; }

INSTANTIATE_TEST_SUITE_P(States, ProgressEndStateTest,
                         ::testing::Values(EndState{"applied", 1, {0, 1, 2}},
                                           EndState{"failed", 1, {0, -1}},
                                           EndState{"restored", 4, {}}),
                         [](const ::testing::TestParamInfo<EndState>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
