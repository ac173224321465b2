#pragma once

#include <vector>

// The busy animation of the costume-list update window: GIF resource 137, 58 x 58 pixels.
std::vector<unsigned char> PaintSpinnerGif();
