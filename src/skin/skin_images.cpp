/*
 * Loads images from resources or files, turns an image's visible pixels into a region, and
 * reshapes a window with rounded corners. The loaders return a null image early for id 0 or a
 * missing path, and otherwise leave decoding to the framework's Image. RegionFromImage builds its
 * region run by run along each row, while ApplyRoundedCorners starts from the whole window and
 * cuts each corner into an arc.
 */
#include "skin/skin_images.h"

#include "framework/resource_access.h"
#include "platform/files.h"
#include "platform/paths.h"

using framework::CRect;
using framework::CRgn;
using framework::Image;

Image LoadResourceImage(const std::string& type, int id) {
  if (id == 0) {
    return {};
  }
  return Image::FromBytes(framework::FindResourceBytes(type, id));
}

Image LoadFileImage(const std::string& path) {
  if (!platform::PathExists(path)) {
    return {};
  }
  return Image::FromFile(platform::ToNativePath(path));
}

CRgn RegionFromImage(const Image& image, int x, int y, int width, int height) {
  CRgn region;
  for (int row = 0; row < height; ++row) {
    int runStart = -1;
    // The loop runs one column past the width, where opaque is forced false, so a run that reaches
    // the right edge is still closed; e.g. a fully opaque row of width 4 adds {0,row,4,row+1} at
    // column 4.
    for (int column = 0; column <= width; ++column) {
      const bool opaque = column < width && (image.GetPixel(x + column, y + row) >> 24) != 0;
      if (opaque && runStart < 0) {
        runStart = column;
      } else if (!opaque && runStart >= 0) {
        region.AddRect({runStart, row, column, row + 1});
        runStart = -1;
      }
    }
  }
  return region;
}

void ApplyRoundedCorners(int topLeft, int topRight, int bottomLeft, int bottomRight,
                         framework::CWnd* window) {
  if (!window || window->m_hWnd == 0) {
    return;
  }
  CRect client;
  window->GetWindowRect(&client);
  const int w = client.Width();
  const int h = client.Height();
  // The region is in the window's own coordinates, from 0,0 to its width and height.
  CRgn region = CRgn::FromRect({0, 0, w, h});
  struct Corner {
    int diameter;
    CRect square;
    CRect ellipse;
  };
  // The right-hand ellipses sit one pixel further right, as the region calls have always had it.
  const Corner corners[] = {
      {topLeft, {0, 0, topLeft / 2, topLeft / 2}, {0, 0, topLeft, topLeft}},
      {topRight, {w - topRight / 2, 0, w, topRight / 2}, {w - topRight + 1, 0, w + 1, topRight}},
      {bottomLeft, {0, h - bottomLeft / 2, bottomLeft / 2, h}, {0, h - bottomLeft, bottomLeft, h}},
      {bottomRight,
       {w - bottomRight / 2, h - bottomRight / 2, w, h},
       {w - bottomRight + 1, h - bottomRight, w + 1, h}},
  };
  for (const Corner& corner : corners) {
    if (corner.diameter > 0) {
      // A square of half the diameter is removed and the full ellipse added back, leaving the
      // ellipse's quarter arc; e.g. topLeft 10 cuts {0,0,5,5} and adds {0,0,10,10}.
      region.Combine(CRgn::FromRect(corner.square), CRgn::RGN_DIFF);
      region.Combine(CRgn::FromEllipse(corner.ellipse), CRgn::RGN_OR);
    }
  }
  window->SetWindowRgn(&region, true);
}
