/*
 * Checks the image-strip button against a dialog of seven buttons whose pictures are PNG resources
 * made at setup. RegisterImages must run before the dialog is created, because OnInitDialog hands
 * the strips to the buttons. DoDataExchange binds each button to its control, and OnCommand and
 * WindowProc record commands and the custom notification for the tests to inspect. The strip's
 * pixels encode their own position, so ShowsFrame can tell which of its four frames a button draws
 * after the pointer, mouse button, keyboard or code change its state.
 */
#include <vector>

#include "../framework/gui_test_helpers.h"
#include "framework/resource_access.h"
#include "skin/skin_button_ex.h"
#include "skin/skin_dialog.h"

namespace {

using namespace framework;
using gui_test::GuiTest;

constexpr int kStripId = 60101;
constexpr int kSingleId = 60102;
constexpr int kHalfId = 60103;
constexpr UINT kNotify = WM_USER + 50;

// Strip pixel (x, y) has red x, green y and blue 40 per frame: every pixel tells where it came
// from.
ARGB StripPixel(int x, int y) { return MakeARGB(255, x, y, (x / 32) * 40); }

void RegisterImages() {
  // 128 x 34 holds four frames of 32 x 34 side by side.
  Image strip = Image::Create(128, 34);
  for (int y = 0; y < 34; ++y) {
    for (int x = 0; x < 128; ++x) {
      strip.SetPixel(x, y, StripPixel(x, y));
    }
  }
  AddResource("PNG", kStripId, strip.ToPng());
  Image single = Image::Create(20, 20);
  single.Fill(MakeARGB(255, 200, 50, 50));
  AddResource("PNG", kSingleId, single.ToPng());
  Image half = Image::Create(80, 10);  // four 20 x 10 frames, left half of each transparent
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 80; ++x) {
      // Columns 0 to 9 of each 20-pixel frame are fully transparent (ARGB 0), and columns 10 to 19
      // are opaque black.
      half.SetPixel(x, y, x % 20 < 10 ? 0 : 0xFF000000);
    }
  }
  AddResource("PNG", kHalfId, half.ToPng());
}

constexpr uint32_t kVisible = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
// WS_GROUP starts a new group at 101, 102 and 104, so the check box stands alone and only 102 and
// 103 form a radio group.
constexpr resources::ControlTemplate kControls[] = {
    {100, "Button", "Push", kVisible | BS_PUSHBUTTON, 10, 10, 30, 20},
    {101, "Button", "Check", kVisible | BS_AUTOCHECKBOX | WS_GROUP, 60, 10, 30, 20},
    {102, "Button", "One", kVisible | BS_AUTORADIOBUTTON | WS_GROUP, 10, 50, 30, 20},
    {103, "Button", "Two", kVisible | BS_AUTORADIOBUTTON, 60, 50, 30, 20},
    {104, "Button", "", kVisible | BS_PUSHBUTTON | WS_GROUP, 110, 10, 30, 20},
    {105, "Button", "OK", kVisible | BS_PUSHBUTTON, 110, 50, 40, 20},
    {106, "Button", "", kVisible | BS_PUSHBUTTON, 160, 10, 30, 20},
};
constexpr resources::DialogTemplate kForm{9300,     WS_POPUP | WS_VISIBLE, 220, 100, "Buttons",
                                          kControls};

class ButtonDialog : public CSkinDialog {
 public:
  ButtonDialog() { InitModalIndirect(&kForm); }
  CSkinButtonEx push, check, one, two, single, text, half;
  std::vector<int> commands;
  int notifications = 0;

  void DoDataExchange(CDataExchange* exchange) override {
    DDX_Control(exchange, 100, push);
    DDX_Control(exchange, 101, check);
    DDX_Control(exchange, 102, one);
    DDX_Control(exchange, 103, two);
    DDX_Control(exchange, 104, single);
    DDX_Control(exchange, 105, text);
    DDX_Control(exchange, 106, half);
  }
  bool OnInitDialog() override {
    CSkinDialog::OnInitDialog();
    SetWindowPos(nullptr, 100, 100, 360, 180, SWP_NOZORDER);
    SetBackgroundColour(RGB(255, 0, 255));
    // The windows clear the captions of image buttons; a caption would be drawn over the frame.
    for (CSkinButtonEx* button : {&push, &check, &one, &two}) {
      button->SetImageStrip(kStripId, "PNG", 4, true, false);
      button->SetWindowText("");
    }
    // Only the push button gets kNotify; the count kept in WindowProc shows whether the
    // notification arrives.
    push.SetNotification(kNotify, CSkinButtonEx::kNotifyOnUp);
    single.SetImageStrip(kSingleId, "PNG", 1, true, false);
    single.SetPressedOffset(2, 2);
    // Unlike the image buttons, this one keeps its caption, which is drawn over its single image.
    text.SetImageStrip(kSingleId, "PNG", 1, false, false);
    half.SetImageStrip(kHalfId, "PNG", 4, true, false);
    return true;
  }
  bool OnCommand(WPARAM wParam, LPARAM lParam) override {
    // LOWORD of wParam is the control's id, recorded before the base class handles the command.
    commands.push_back(static_cast<int>(LOWORD(wParam)));
    return CSkinDialog::OnCommand(wParam, lParam);
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == kNotify) {
      ++notifications;
    }
    return CSkinDialog::WindowProc(message, wParam, lParam);
  }
};

class SkinButtonTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    RegisterImages();
    ASSERT_TRUE(m_dialog.CreateIndirect(&kForm));
    m_dialog.ShowWindow(SW_SHOW);
    gui_test::WaitShown(m_dialog);
    // Park the pointer away from every button.
    gui_test::MovePointer(5, 1000);
  }

  CPoint Centre(CWnd& button) {
    CRect rect;
    button.GetWindowRect(&rect);
    // These are screen coordinates, because GetWindowRect gives the window's place on the screen
    // and the pointer helpers take screen points.
    return {rect.left + rect.Width() / 2, rect.top + rect.Height() / 2};
  }

  // Whether the button shows exactly the frame's pixels of the strip.
  ::testing::AssertionResult ShowsFrame(CSkinButtonEx& button, int frame) {
    PumpFor(50);
    // A drawing request while the pushed look lags the pointer only corrects the look.
    button.PrintClient();
    const Image shown = button.PrintClient();
    // Every third pixel of the 32 x 34 client is compared with the same pixel of the frame's slice
    // of the strip, whose x offset is frame * 32.
    for (int y = 0; y < 34; y += 3) {
      for (int x = 0; x < 32; x += 3) {
        if (shown.GetPixel(x, y) != StripPixel(frame * 32 + x, y)) {
          return ::testing::AssertionFailure()
                 << "pixel " << x << "," << y << " is " << std::hex << shown.GetPixel(x, y)
                 << ", frame " << frame << " has " << StripPixel(frame * 32 + x, y);
        }
      }
    }
    return ::testing::AssertionSuccess();
  }

  ButtonDialog m_dialog;
};

TEST_F(SkinButtonTest, StripOfFourFramesSizesTheButtonToOneFrame) {
  CRect rect;
  m_dialog.push.GetClientRect(&rect);
  // 128 / 4 = 32 wide, and the strip's full 34 high.
  EXPECT_EQ(rect.Width(), 32);
  EXPECT_EQ(rect.Height(), 34);
  EXPECT_EQ(m_dialog.push.GetFrameWidth(), 32);
  // The button is switched to owner draw, yet GetButtonType still reports the kind its template
  // style gave.
  EXPECT_EQ(m_dialog.push.GetButtonStyle() & BS_TYPEMASK, BS_OWNERDRAW);
  EXPECT_EQ(m_dialog.check.GetButtonType(), CSkinButtonEx::kCheckBox);
  EXPECT_EQ(m_dialog.one.GetButtonType(), CSkinButtonEx::kRadioButton);
  EXPECT_EQ(m_dialog.push.GetButtonType(), CSkinButtonEx::kPushButton);
}

TEST_F(SkinButtonTest, EachStateShowsItsFramesPixels) {
  CSkinButtonEx& button = m_dialog.push;
  EXPECT_TRUE(ShowsFrame(button, 0));
  const CPoint centre = Centre(button);
  gui_test::MovePointer(centre.x, centre.y);
  // Hovering shows frame 1; pressing shows frame 2.
  EXPECT_TRUE(ShowsFrame(button, 1));
  gui_test::Button(true);
  EXPECT_TRUE(ShowsFrame(button, 2));
  // Dragged off: normal; back on: pressed; released off: no command, no notification.
  gui_test::MovePointer(centre.x + 150, centre.y + 100);
  EXPECT_TRUE(ShowsFrame(button, 0));
  gui_test::MovePointer(centre.x, centre.y);
  EXPECT_TRUE(ShowsFrame(button, 2));
  gui_test::MovePointer(centre.x + 150, centre.y + 100);
  gui_test::Button(false);
  // Releasing off the button cancels the click.
  EXPECT_TRUE(m_dialog.commands.empty());
  EXPECT_EQ(m_dialog.notifications, 0);
  EXPECT_TRUE(ShowsFrame(button, 0));
  // A focused 4-frame button shows frame 0; disabled shows the last frame.
  button.SetFocus();
  EXPECT_TRUE(ShowsFrame(button, 0));
  button.EnableWindow(false);
  EXPECT_TRUE(ShowsFrame(button, 3));
}

TEST_F(SkinButtonTest, ClickSendsTheCommandAndPostsTheNotification) {
  const CPoint centre = Centre(m_dialog.push);
  gui_test::ClickAt(centre.x, centre.y);
  PumpFor(50);
  // The command arrives at once; the notification is posted, so the pump before counting lets it
  // through.
  EXPECT_EQ(m_dialog.commands, std::vector<int>{100});
  EXPECT_EQ(m_dialog.notifications, 1);
  EXPECT_EQ(m_dialog.push.GetCheck(), BST_UNCHECKED);
}

TEST_F(SkinButtonTest, CheckBoxTogglesOnClickAndOnSpace) {
  CSkinButtonEx& check = m_dialog.check;
  const CPoint centre = Centre(check);
  gui_test::ClickAt(centre.x, centre.y);
  EXPECT_EQ(check.GetCheck(), BST_CHECKED);
  // A checked box shows frame 2, the pressed frame.
  EXPECT_TRUE(ShowsFrame(check, 2));
  gui_test::ClickAt(centre.x, centre.y);
  EXPECT_EQ(check.GetCheck(), BST_UNCHECKED);
  EXPECT_EQ(m_dialog.commands, (std::vector<int>{101, 101}));

  m_dialog.SetForegroundWindow();
  check.SetFocus();
  // The skinned dialog eats Space by default.
  gui_test::PressKey(XK_space);
  EXPECT_EQ(check.GetCheck(), BST_UNCHECKED);
  // The arguments are Space, Escape and Enter, in that order; only Space stops being swallowed.
  m_dialog.SetSwallowKeys(false, true, false);
  gui_test::PressKey(XK_space);
  EXPECT_EQ(check.GetCheck(), BST_CHECKED);
  gui_test::PressKey(XK_space);
  EXPECT_EQ(check.GetCheck(), BST_UNCHECKED);
}

TEST_F(SkinButtonTest, RadioButtonsOfOneGroupUncheckEachOther) {
  const CPoint one = Centre(m_dialog.one);
  const CPoint two = Centre(m_dialog.two);
  gui_test::ClickAt(one.x, one.y);
  EXPECT_EQ(m_dialog.one.GetCheck(), BST_CHECKED);
  gui_test::ClickAt(two.x, two.y);
  PumpFor(50);
  EXPECT_EQ(m_dialog.two.GetCheck(), BST_CHECKED);
  EXPECT_EQ(m_dialog.one.GetCheck(), BST_UNCHECKED);
  // The radio that lost its check goes back to frame 0.
  EXPECT_TRUE(ShowsFrame(m_dialog.one, 0));
  // Clicking a checked radio keeps it checked.
  gui_test::ClickAt(two.x, two.y);
  EXPECT_EQ(m_dialog.two.GetCheck(), BST_CHECKED);
  // Setting the check from code clears the group too; the check box outside the group stays.
  m_dialog.check.SetCheck(BST_CHECKED);
  m_dialog.one.SetCheck(BST_CHECKED);
  PumpFor(50);
  // check was set first, so it staying checked shows that SetCheck on a radio clears only the
  // radio's own group.
  EXPECT_EQ(m_dialog.two.GetCheck(), BST_UNCHECKED);
  EXPECT_EQ(m_dialog.check.GetCheck(), BST_CHECKED);
  // A push button never stays checked.
  m_dialog.push.SetCheck(BST_CHECKED);
  EXPECT_EQ(m_dialog.push.GetCheck(), BST_UNCHECKED);
}

TEST_F(SkinButtonTest, SingleImageBrightensOnHoverShiftsWhenPressedAndGreysWhenDisabled) {
  CSkinButtonEx& single = m_dialog.single;
  Image shown = single.PrintClient();
  EXPECT_EQ(shown.GetPixel(10, 10), MakeARGB(255, 200, 50, 50));
  const CPoint centre = Centre(single);
  gui_test::MovePointer(centre.x, centre.y);
  PumpFor(50);
  // Hovering brightens each channel, 200 to 223 and 50 to 65.
  EXPECT_EQ(single.PrintClient().GetPixel(10, 10), MakeARGB(255, 223, 65, 65));
  gui_test::Button(true);
  PumpFor(50);
  shown = single.PrintClient();
  EXPECT_EQ(shown.GetPixel(1, 1), MakeARGB(255, 255, 0, 255));  // the window behind
  // With the 2-pixel offset, (3, 3) shows the image's own colour.
  EXPECT_EQ(shown.GetPixel(3, 3), MakeARGB(255, 200, 50, 50));
  gui_test::Button(false);
  single.EnableWindow(false);
  PumpFor(50);
  // Disabled turns the colour into grey 95, 95, 95; after SetColourEffects(false) the disabled
  // button draws its image unchanged.
  EXPECT_EQ(single.PrintClient().GetPixel(10, 10), MakeARGB(255, 95, 95, 95));
  single.SetColourEffects(false);
  EXPECT_EQ(single.PrintClient().GetPixel(10, 10), MakeARGB(255, 200, 50, 50));
}

TEST_F(SkinButtonTest, TransparentPixelsShowTheBackgroundSnapshot) {
  const Image shown = m_dialog.half.PrintClient();
  EXPECT_TRUE(m_dialog.half.HasBackground());
  // (2, 5) lies in the transparent left half, so the dialog's magenta from the background snapshot
  // shows there; (15, 5) is the opaque black.
  EXPECT_EQ(shown.GetPixel(2, 5), MakeARGB(255, 255, 0, 255));
  EXPECT_EQ(shown.GetPixel(15, 5), MakeARGB(255, 0, 0, 0));

  // A snapshot handed over from a freshly drawn context replaces the old one.
  CRect rect;
  m_dialog.half.GetWindowRect(&rect);
  m_dialog.ScreenToClient(&rect);
  CRect client;
  m_dialog.GetClientRect(&client);
  CDC painted;
  ASSERT_TRUE(painted.CreateMemory(client.Width(), client.Height()));
  // The context stands for the dialog's whole client area painted green, and after
  // CaptureBackground the transparent pixel shows that green.
  painted.FillSolidRect(client, RGB(0, 128, 0));
  CSkinButtonEx::CaptureBackground(m_dialog.half, painted);
  EXPECT_EQ(m_dialog.half.PrintClient().GetPixel(2, 5), MakeARGB(255, 0, 128, 0));
}

TEST_F(SkinButtonTest, TextIsTheWindowTextCentredUnlessAllFourStylesAreSet) {
  CSkinButtonEx& text = m_dialog.text;
  CRect client;
  text.GetClientRect(&client);
  auto inkIn = [&](const Image& image, int left, int right) {
    int ink = 0;
    for (int y = 0; y < client.Height(); ++y) {
      for (int x = left; x < right; ++x) {
        // Counts pixels that differ from the single image's colour, so any drawn text counts as
        // ink.
        ink += image.GetPixel(x, y) != MakeARGB(255, 200, 50, 50);
      }
    }
    return ink;
  };
  const Image centred = text.PrintClient();
  const int width = client.Width();
  EXPECT_GT(inkIn(centred, width / 3, 2 * width / 3), 5);
  // The centred caption leaves ink in the middle third and none in the first four columns.
  EXPECT_EQ(inkIn(centred, 0, 4), 0);

  SkinTextStyle style;
  style.text = "W";
  style.fontFamily = "Sans";
  style.textColour = 0xFF00FF00;
  style.x = 1;
  style.y = 1;
  text.SetTextStyles({style}, {style}, {style}, {});
  EXPECT_GT(inkIn(text.PrintClient(), width / 3, 2 * width / 3), 5);  // three lists: window text
  // With all four lists set, the style's "W" at x = 1 replaces the caption: ink appears in the
  // left third and none in the right half.
  text.SetTextStyles({style}, {style}, {style}, {style});
  const Image styled = text.PrintClient();
  EXPECT_GT(inkIn(styled, 0, width / 3), 5);
  EXPECT_EQ(inkIn(styled, width / 2, width), 0);
}

}  // namespace
