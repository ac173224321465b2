#pragma once

// Control numbers shared by the settings window, its page and the close prompt.
namespace ui {

inline constexpr int kCloseButtonId = 1000;
inline constexpr int kPageSelectorId = 1014;
inline constexpr int kGamePathEditId = 157;
inline constexpr int kBrowseButtonId = 1011;
inline constexpr int kNoAskCheckId = 158;
inline constexpr int kHideRadioId = 159;
inline constexpr int kExitRadioId = 160;

}  // namespace ui
