/*
 * Drives the skinned dialog through a subclass that records what it meets: WM_NCLBUTTONDOWN hit
 * codes from WindowProc, calls of the after-draw hook, and key presses seen in PreTranslateMessage
 * before the base class can swallow them. OnInitDialog puts each dialog at (200, 150) with size
 * 300 x 200 and then runs the test's onInit hook, so the setters there act on a window of known
 * size. Tests then move the pointer and press buttons and keys. They compare hit codes, window
 * rectangles, cursors, the window shape and painted pixels with values worked out from those
 * numbers.
 */
#include <algorithm>
#include <vector>

#include "../framework/gui_test_helpers.h"
#include "skin/skin_dialog.h"

namespace {

using namespace framework;
using gui_test::GuiTest;

constexpr resources::ControlTemplate kOk[] = {
    {1, "Button", "OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 100, 60, 50, 14},
};
constexpr resources::DialogTemplate kPlain{9200, WS_POPUP | WS_VISIBLE, 200, 100, "Skin", kOk};
constexpr resources::DialogTemplate kSizable{
    9201, WS_POPUP | WS_VISIBLE | WS_THICKFRAME, 200, 100, "Skin", kOk};

class TestSkinDialog : public CSkinDialog {
 public:
  explicit TestSkinDialog(const resources::DialogTemplate* form) { InitModalIndirect(form); }
  std::vector<WPARAM> nonClientHits;
  int afterDraws = 0;
  std::function<void(TestSkinDialog&)> onInit;

  bool OnInitDialog() override {
    CSkinDialog::OnInitDialog();
    SetWindowPos(nullptr, 200, 150, 300, 200, SWP_NOZORDER);
    if (onInit) {
      onInit(*this);
    }
    return true;
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_NCLBUTTONDOWN) {
      // The wParam of WM_NCLBUTTONDOWN is the hit-test code of the press.
      nonClientHits.push_back(wParam);
    }
    return CSkinDialog::WindowProc(message, wParam, lParam);
  }
  void OnAfterDrawSkin(CDC&) override { ++afterDraws; }
  std::vector<UINT> keysSeen;
  bool PreTranslateMessage(MSG& message) override {
    if (message.message == WM_KEYDOWN) {
      // The key is recorded before the base call, so a key the dialog swallows is still listed.
      keysSeen.push_back(static_cast<UINT>(message.wParam));
    }
    return CSkinDialog::PreTranslateMessage(message);
  }
};

class SkinDialogTest : public GuiTest {
 protected:
  void Open(TestSkinDialog& dialog, const resources::DialogTemplate* form) {
    ASSERT_TRUE(dialog.CreateIndirect(form));
    dialog.ShowWindow(SW_SHOW);
    gui_test::WaitShown(dialog);
  }
};

TEST(SkinDialogEdgeTest, EdgeTestFindsCornersFirstThenEdges) {
  const struct {
    int x;
    int y;
    LRESULT hit;
  } cases[] = {{3, 3, HTTOPLEFT},      {6, 6, HTTOPLEFT},         {7, 7, HTNOWHERE},
               {3, 100, HTLEFT},       {100, 100, HTNOWHERE},     {297, 3, HTTOPRIGHT},
               {3, 197, HTBOTTOMLEFT}, {299, 199, HTBOTTOMRIGHT}, {100, 2, HTTOP},
               {100, 194, HTBOTTOM},   {294, 100, HTRIGHT},       {293, 100, HTNOWHERE}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
    // On a 300 x 200 window the corner zones are tested first, so (3, 3) is HTTOPLEFT rather than
    // HTLEFT or HTTOP; (6, 6) is still the corner and (7, 7) is not. The right band takes x = 294
    // but not 293, and the bottom band takes y = 194: the last six pixels of each side.
    EXPECT_EQ(CSkinDialog::HitTestEdge({c.x, c.y}, 300, 200), c.hit);
  }
}

TEST_F(SkinDialogTest, CaptionBandStartsAMoveAtItsLastRowAndNotBelow) {
  for (int y : {35, 36}) {
    SCOPED_TRACE(y);
    TestSkinDialog dialog(&kPlain);
    // With a caption height of 35, a press at y = 35 starts a caption move and one at y = 36 does
    // nothing.
    dialog.onInit = [](TestSkinDialog& self) { self.SetCaptionHeight(35); };
    Open(dialog, &kPlain);
    const CPoint start = gui_test::ScreenPoint(dialog, 150, y);
    gui_test::MovePointer(start.x, start.y);
    gui_test::Button(true);
    for (int step = 1; step <= 3; ++step) {
      // Three steps of (10, 5) move the window by (30, 15), from (200, 150) to (230, 165).
      gui_test::MovePointer(start.x + 10 * step, start.y + 5 * step);
    }
    gui_test::Button(false);
    PumpFor(200);
    CRect rect;
    dialog.GetWindowRect(&rect);
    if (y == 35) {
      EXPECT_EQ(dialog.nonClientHits, std::vector<WPARAM>{HTCAPTION});
      EXPECT_EQ(rect.left, 230);
      EXPECT_EQ(rect.top, 165);
    } else {
      EXPECT_TRUE(dialog.nonClientHits.empty());
      EXPECT_EQ(rect.left, 200);
      EXPECT_EQ(rect.top, 150);
    }
  }
}

TEST_F(SkinDialogTest, ResizableWindowSetsCursorsAndResizesFromTheEdges) {
  TestSkinDialog dialog(&kSizable);
  Open(dialog, &kSizable);
  ASSERT_TRUE(dialog.IsResizable());
  const struct {
    int x;
    int y;
    CursorKind cursor;
  } cursors[] = {{3, 3, CursorKind::SizeNWSE},
                 {3, 100, CursorKind::SizeWE},
                 {150, 197, CursorKind::SizeNS},
                 {297, 3, CursorKind::SizeNESW},
                 {100, 100, CursorKind::Arrow}};
  for (const auto& c : cursors) {
    SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
    const CPoint point = gui_test::ScreenPoint(dialog, c.x, c.y);
    gui_test::MovePointer(point.x, point.y);
    EXPECT_EQ(dialog.GetCursor(), c.cursor);
  }

  // Pressing in the middle does nothing; pressing at the left edge drags that edge.
  const CPoint middle = gui_test::ScreenPoint(dialog, 100, 100);
  gui_test::ClickAt(middle.x, middle.y);
  EXPECT_TRUE(dialog.nonClientHits.empty());
  const CPoint edge = gui_test::ScreenPoint(dialog, 3, 100);
  gui_test::MovePointer(edge.x, edge.y);
  gui_test::Button(true);
  for (int step = 1; step <= 4; ++step) {
    // Four steps of 5 pixels to the left drag the left edge by 20: left goes from 200 to 180 and
    // width from 300 to 320, with the height unchanged.
    gui_test::MovePointer(edge.x - 5 * step, edge.y);
  }
  gui_test::Button(false);
  PumpUntil(
      [&] {
        CRect rect;
        dialog.GetWindowRect(&rect);
        return rect.Width() == 320;
      },
      2000);
  EXPECT_EQ(dialog.nonClientHits, std::vector<WPARAM>{HTLEFT});
  CRect rect;
  dialog.GetWindowRect(&rect);
  EXPECT_EQ(rect.left, 180);
  EXPECT_EQ(rect.Width(), 320);
  EXPECT_EQ(rect.Height(), 200);
}

TEST_F(SkinDialogTest, TopCornerDiametersRoundOnlyTheTopOfTheWindowShape) {
  TestSkinDialog dialog(&kPlain);
  dialog.onInit = [](TestSkinDialog& self) {
    self.SetBackgroundColour(RGB(255, 0, 255));
    // Diameters of 10 for the two top corners and 0 for the two bottom ones.
    self.SetCornerDiameters(10, 10, 0, 0);
  };
  Open(dialog, &kPlain);
  CRgn shape;
  ASSERT_TRUE(dialog.GetWindowRgn(shape));
  // (0, 0) and (299, 0) are cut off by the 10-pixel rounding, while (5, 0), (0, 5) and both bottom
  // corners stay inside.
  EXPECT_FALSE(shape.PtInRegion(0, 0));
  EXPECT_FALSE(shape.PtInRegion(299, 0));
  EXPECT_TRUE(shape.PtInRegion(5, 0));
  EXPECT_TRUE(shape.PtInRegion(0, 5));
  EXPECT_TRUE(shape.PtInRegion(0, 199));
  EXPECT_TRUE(shape.PtInRegion(299, 199));
  // What the screen shows: the window's colour only inside the shape.
  constexpr uint32_t kMagenta = 0xFF00FF;
  CRect rect;
  dialog.GetWindowRect(&rect);
  // Outside the shape the screen shows whatever lies behind the window, not the magenta
  // background.
  EXPECT_NE(gui_test::ScreenPixel(rect.left, rect.top), kMagenta);
  EXPECT_NE(gui_test::ScreenPixel(rect.right - 1, rect.top), kMagenta);
  EXPECT_EQ(gui_test::ScreenPixel(rect.left + 5, rect.top + 5), kMagenta);
  EXPECT_EQ(gui_test::ScreenPixel(rect.left, rect.bottom - 1), kMagenta);
  EXPECT_EQ(gui_test::ScreenPixel(rect.right - 1, rect.bottom - 1), kMagenta);
}

TEST_F(SkinDialogTest, BackgroundIsTheColourThenTheSkinThenTheAfterDrawHook) {
  TestSkinDialog dialog(&kPlain);
  dialog.onInit = [](TestSkinDialog& self) {
    self.SetBackgroundColour(RGB(10, 20, 30));
    self.AddBorderRings({10, 10, 50, 50}, 0, 0, {RGB(200, 0, 0)});
  };
  Open(dialog, &kPlain);
  const int drawsBefore = dialog.afterDraws;
  // PrintClient paints the whole background. (5, 5) has the fill colour, (20, 20) inside the
  // rings' rectangle has the red ring drawn over it, and the hook runs afterwards.
  const Image shown = dialog.PrintClient();
  EXPECT_EQ(shown.GetPixel(5, 5), MakeARGB(255, 10, 20, 30));
  EXPECT_EQ(shown.GetPixel(20, 20), MakeARGB(255, 200, 0, 0));
  EXPECT_GT(dialog.afterDraws, drawsBefore);
}

TEST_F(SkinDialogTest, SwallowedKeysAreSeenButEndNothingWhileUnswallowedOnesEndTheDialog) {
  // Each swallowed key has a positive control: the same key, not swallowed, ends the dialog
  // (Space by pressing the focused OK button).
  constexpr int kStillOpen = -5;
  const struct {
    bool swallowSpace;
    bool swallowEscape;
    bool swallowEnter;
    KeySym key;
    UINT virtualKey;
    int result;
  } cases[] = {{true, true, false, XK_Escape, VK_ESCAPE, kStillOpen},
               {false, false, false, XK_Escape, VK_ESCAPE, IDCANCEL},
               {true, true, false, XK_space, VK_SPACE, kStillOpen},
               {false, false, false, XK_space, VK_SPACE, IDOK},
               {true, true, true, XK_Return, VK_RETURN, kStillOpen},
               {true, true, false, XK_Return, VK_RETURN, IDOK}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.virtualKey << " swallowed " << c.swallowSpace
                                      << c.swallowEscape << c.swallowEnter);
    TestSkinDialog dialog(&kPlain);
    dialog.onInit = [&](TestSkinDialog& self) {
      self.SetSwallowKeys(c.swallowSpace, c.swallowEscape, c.swallowEnter);
      // DoModal blocks, so the key press is scheduled 300 ms ahead and runs inside the modal loop.
      // It moves the pointer into the dialog, focuses OK (id 1) and presses the key.
      gui_test::RunLater(300, [&self, &c] {
        gui_test::WaitShown(self);
        const CPoint inside = gui_test::ScreenPoint(self, 20, 20);
        gui_test::MovePointer(inside.x, inside.y);
        self.SetForegroundWindow();
        self.GetDlgItem(1)->SetFocus();
        gui_test::PressKey(c.key);
        PumpFor(100);
        // If the key did not end the dialog, it is ended here with kStillOpen so that DoModal
        // returns.
        if (!self.HasEnded()) {
          self.EndDialog(kStillOpen);
        }
      });
    };
    // An unswallowed Escape gives IDCANCEL, while Space on the focused OK and Return on the
    // default button both give IDOK.
    EXPECT_EQ(dialog.DoModal(), c.result);
    EXPECT_NE(std::find(dialog.keysSeen.begin(), dialog.keysSeen.end(), c.virtualKey),
              dialog.keysSeen.end());
  }
}

TEST_F(SkinDialogTest, DoubleClickInTheCaptionMaximisesAndRestores) {
  constexpr resources::DialogTemplate kMaximisable{
      9202, WS_POPUP | WS_VISIBLE | WS_MAXIMIZEBOX, 200, 100, "Skin", kOk};
  TestSkinDialog dialog(&kMaximisable);
  dialog.onInit = [](TestSkinDialog& self) { self.SetCaptionHeight(30); };
  Open(dialog, &kMaximisable);
  // (50, 10) lies in the 30-pixel caption. The first double click maximises to the expected full
  // width of 1280, and the second restores the rectangle set in OnInitDialog.
  dialog.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(50, 10));
  EXPECT_TRUE(dialog.IsZoomed());
  CRect rect;
  dialog.GetWindowRect(&rect);
  EXPECT_EQ(rect.Width(), 1280);
  dialog.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(50, 10));
  EXPECT_FALSE(dialog.IsZoomed());
  dialog.GetWindowRect(&rect);
  EXPECT_EQ(rect, (CRect{200, 150, 500, 350}));
  // y = 40 is below the caption, so this double click leaves the window restored.
  dialog.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(50, 40));
  EXPECT_FALSE(dialog.IsZoomed());
}

}  // namespace
