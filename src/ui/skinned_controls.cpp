/*
 * Provides the setup steps that skinned windows call from OnInitDialog. One sizes a pop-up and
 * gives it its draggable top band and stretched background. One gives a button its image strip and
 * position, and one turns a button's caption into skinned text.
 */
#include "ui/skinned_controls.h"

using namespace framework;

namespace ui {
namespace {

// The box of the check-box and radio strips is 13 pixels wide at the frame's left edge.
constexpr float kCaptionBesideBoxX = 18;

}  // namespace

void SetUpPopupWindow(CSkinDialog& window, int width, int height) {
  // SWP_NOMOVE keeps the window where it was created; only its size changes.
  window.SetWindowPos(nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
  window.SetCaptionHeight(kPopupCaptionHeight);
  window.AddSliceImage(kPopupBackgroundImage, "PNG", true, 0, 0, {kPopupCaptionHeight, -1, -1, -1},
                       {});
}

void PlaceSkinButton(CSkinButtonEx& button, int imageId, int x, int y) {
  button.SetImageStrip(imageId, "PNG", 4, true, false, false, 0, -1);
  button.SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

void MoveCaptionToSkinText(CSkinButtonEx& button, ARGB colour, CaptionPlace place, bool bold) {
  SkinTextStyle caption;
  caption.text = button.GetWindowText();
  caption.fontFamily = kUiFontFamily;
  caption.size = 9;
  caption.textColour = colour;
  caption.fontStyle = bold ? kFontBold : 0;
  caption.ellipsis = false;
  if (place == CaptionPlace::kCentred) {
    caption.alignment = kAlignHorizontalCentre | kAlignVerticalCentre;
  } else {
    // Beside a box the caption starts at x 18, five pixels past the 13-pixel box.
    caption.x = kCaptionBesideBoxX;
    caption.alignment = kAlignHorizontalNear | kAlignVerticalCentre;
  }
  // The same style goes to all four states, so the caption looks the same whether normal, hovered,
  // pressed or disabled; the window text is then cleared so only the skinned text is drawn.
  button.SetTextStyles({caption}, {caption}, {caption}, {caption});
  button.SetWindowText("");
}

}  // namespace ui
