#pragma once

#include "framework/image.h"

// Icons are PNG images embedded as resources of type "ICON", addressed by number like the
// other resources; the program's own icon is number 128.
namespace framework {

inline constexpr int kProgramIconId = 128;
// The size an icon is shown at in a window (a static icon control, the about box).
inline constexpr int kIconSize = 32;

// Null when there is no such icon or it cannot be decoded.
Image LoadIconResource(int id);

}  // namespace framework
