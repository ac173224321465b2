#pragma once

#include "skin/skin_button_ex.h"
#include "skin/skin_dialog.h"

// The steps every skinned window of this program repeats for its buttons.
namespace ui {

inline constexpr const char* kUiFontFamily = "宋体";
// Resource numbers of the shared window artwork.
inline constexpr int kPopupBackgroundImage = 152;
inline constexpr int kCloseButtonImage = 154;
inline constexpr int kPushButtonImage = 155;
inline constexpr int kCheckBoxImage = 156;
inline constexpr int kRadioButtonImage = 157;
inline constexpr int kPopupCaptionHeight = 35;
// Title texts in the window's top band.
inline constexpr framework::ARGB kTitleColour = 0xFFFFF7EE;
// Captions on the warm push buttons.
inline constexpr framework::ARGB kPushCaptionColour = 0xFFFAFAFA;
inline constexpr framework::ARGB kBlack = 0xFF000000;

// Where a caption sits on its button: centred on a push button, or to the right of the box of a
// check box or radio button.
enum class CaptionPlace { kCentred, kBesideBox };

// The look every pop-up window shares: sized (not moved) to width x height, dragged by its
// 35-pixel top band, with background 152 stretched around that band.
void SetUpPopupWindow(CSkinDialog& window, int width, int height);
// Gives the button its four-frame strip (sized to one frame) and moves it to the point.
void PlaceSkinButton(CSkinButtonEx& button, int imageId, int x, int y);
// Moves the button's caption into its skinned text, "宋体" 9 points in the colour, for every
// state, and clears its window text.
void MoveCaptionToSkinText(CSkinButtonEx& button, framework::ARGB colour, CaptionPlace place,
                           bool bold = false);

}  // namespace ui
