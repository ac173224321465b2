#pragma once

#include <string>

#include "framework/image.h"
#include "framework/region.h"
#include "framework/wnd.h"

// Image helpers shared by the skinned windows and buttons.

// The image resource of that type ("PNG", "Bitmap", ...) and number; null for id 0 or when it
// is missing or cannot be decoded.
framework::Image LoadResourceImage(const std::string& type, int id);
// Null when the file does not exist or cannot be decoded.
framework::Image LoadFileImage(const std::string& path);
// The union of one-pixel-high runs covering every pixel of the image's rectangle whose alpha is
// not 0, in the rectangle's own coordinates.
framework::CRgn RegionFromImage(const framework::Image& image, int x, int y, int width, int height);
// Rounds the window's corners by the four ellipse diameters (0 = square) and makes that the
// window's shape.
void ApplyRoundedCorners(int topLeft, int topRight, int bottomLeft, int bottomRight,
                         framework::CWnd* window);
