/*
 * Keeps an ordered list of skin items (nine-slice images, nested rounded-rectangle rings and
 * images at fixed or corner-relative points) plus groups of text runs, and draws them into a
 * context for a given area. DrawSkin draws the items in the order they were added, so later items
 * cover earlier ones, and then draws every text group on top. Each Add call first looks for an
 * item of the same kind with the same placement key and, if one is found, changes only that item
 * in place rather than adding a second. Text groups are keyed by the position of their first run
 * in the same way.
 */
#include "skin/skin_drawing.h"

#include <algorithm>

#include "skin/skin_images.h"

using framework::CDC;
using framework::CRect;
using framework::CWnd;
using framework::Image;
using framework::Interpolation;
using framework::RectF;

namespace {

// File and shared images fall back to the resource only when the file load fails; a shared image
// that is empty stays empty. The chosen rotation or flip is applied to the result in every case.
Image ItemImage(const SkinItem& item) {
  Image image;
  if (item.source == SkinItem::kFromFile) {
    image = LoadFileImage(item.filePath);
  } else if (item.source == SkinItem::kFromSharedImage) {
    image = item.sharedImage.Clone();
  }
  if (image.IsNull() && item.source != SkinItem::kFromSharedImage) {
    image = LoadResourceImage(item.resourceType, item.resourceId);
  }
  return image.RotateFlip(item.rotateFlip);
}

RectF ToRectF(int x, int y, int width, int height) {
  return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(width),
          static_cast<float>(height)};
}

void DrawPart(CDC& dc, const Image& image, SkinItem::DrawMode mode, const CRect& source, int x,
              int y, int width, int height) {
  // Empty destinations and sources are skipped, which happens when a margin is zero or the area is
  // smaller than the margins.
  if (width <= 0 || height <= 0 || source.IsRectEmpty()) {
    return;
  }
  const RectF destination = ToRectF(x, y, width, height);
  switch (mode) {
    case SkinItem::kTile:
      dc.DrawImageTiled(image, destination, source);
      break;
    case SkinItem::kSmoothStretch:
      dc.DrawImage(image, destination, source, Interpolation::HighQualityBicubic);
      break;
    case SkinItem::kPlainStretch:
      dc.DrawImage(image, destination, source, Interpolation::NearestNeighbor);
      break;
  }
}

void DrawSlice(CDC& dc, const SkinItem& item, const CRect& area) {
  const Image image = ItemImage(item);
  if (image.IsNull()) {
    return;
  }
  const int sw = image.Width();
  const int sh = image.Height();
  int top = item.margins.top;
  int bottom = item.margins.bottom;
  int left = item.margins.left;
  int right = item.margins.right;
  ResolveSliceMargins(sh, top, bottom);
  ResolveSliceMargins(sw, left, right);
  // Example: a 30x30 picture with all margins -1 resolves to 14 on each side, so the centre source
  // is {14, 14, 16, 16}. For a 100x40 destination the edges and centre span 72x12 pixels.
  const CRect d = item.fillWindow ? area : item.rect;
  const int middleWidth = d.Width() - left - right;
  const int middleHeight = d.Height() - top - bottom;
  const CRect sourceTop{left, 0, sw - right, top};
  const CRect sourceBottom{left, sh - bottom, sw - right, sh};
  const CRect sourceLeft{0, top, left, sh - bottom};
  const CRect sourceRight{sw - right, top, sw, sh - bottom};
  const CRect sourceCentre{left, top, sw - right, sh - bottom};
  // Edges stretch or tile along one axis only and the centre along both, following the item's draw
  // mode.
  DrawPart(dc, image, item.drawMode, sourceTop, d.left + left, d.top, middleWidth, top);
  DrawPart(dc, image, item.drawMode, sourceBottom, d.left + left, d.bottom - bottom, middleWidth,
           bottom);
  DrawPart(dc, image, item.drawMode, sourceLeft, d.left, d.top + top, left, middleHeight);
  DrawPart(dc, image, item.drawMode, sourceRight, d.right - right, d.top + top, right,
           middleHeight);
  DrawPart(dc, image, item.drawMode, sourceCentre, d.left + left, d.top + top, middleWidth,
           middleHeight);
  // Corners at natural size, always.
  const struct {
    CRect source;
    int x;
    int y;
  } corners[] = {{{0, 0, left, top}, d.left, d.top},
                 {{sw - right, 0, sw, top}, d.right - right, d.top},
                 {{0, sh - bottom, left, sh}, d.left, d.bottom - bottom},
                 {{sw - right, sh - bottom, sw, sh}, d.right - right, d.bottom - bottom}};
  // Corners are drawn last, after the edges and centre, so they lie on top of them.
  for (const auto& corner : corners) {
    if (!corner.source.IsRectEmpty()) {
      dc.DrawImage(image,
                   ToRectF(corner.x, corner.y, corner.source.Width(), corner.source.Height()),
                   corner.source, Interpolation::NearestNeighbor);
    }
  }
}

void DrawRings(CDC& dc, const SkinItem& item, const CRect& area) {
  CRect rect = item.fillWindow ? area : item.rect;
  for (framework::COLORREF colour : item.colours) {
    // Each colour is drawn one pixel inside the one before, so the first colour is the outermost
    // ring and the last the innermost.
    dc.RoundRect(rect, item.ellipseWidth, item.ellipseHeight, colour, colour);
    rect.DeflateRect(1, 1);
  }
}

void DrawPlaced(CDC& dc, const SkinItem& item, const CRect& area) {
  const Image image = ItemImage(item);
  if (image.IsNull()) {
    return;
  }
  const CRect source =
      item.sourceRect.IsRectEmpty() ? CRect{0, 0, image.Width(), image.Height()} : item.sourceRect;
  // Negative coordinates count from the area's right or bottom edge: x -20 in an area whose right
  // is 300 places the image at 280.
  const int x = item.point.x < 0 ? area.right + item.point.x : item.point.x;
  const int y = item.point.y < 0 ? area.bottom + item.point.y : item.point.y;
  dc.DrawImage(image, ToRectF(x, y, source.Width(), source.Height()), source,
               Interpolation::NearestNeighbor);
}

}  // namespace

void ResolveSliceMargins(int size, int& near, int& far) {
  // -1 means "derive this margin". Both -1 gives each (size - 1) / 2, e.g. 14 for 30. One -1 takes
  // what remains less one pixel: size 20 with near 5 gives far 14, leaving a one-pixel centre.
  if (near == -1 && far == -1) {
    near = (size - 1) / 2;
    far = near;
  } else if (far == -1) {
    far = size - near - 1;
  } else if (near == -1) {
    near = size - far - 1;
  }
  // Clamping keeps the margins inside the picture: near within 0 to size, and far within 0 to what
  // near leaves.
  near = std::clamp(near, 0, size);
  far = std::clamp(far, 0, size - near);
}

void CSkinDrawing::DrawSkin(CWnd* window, CDC& dc, int left, int top, int right, int bottom) {
  const CRect area{left, top, right, bottom};
  for (const SkinItem& item : m_items) {
    switch (item.kind) {
      case SkinItem::kSliceImage:
        DrawSlice(dc, item, area);
        break;
      case SkinItem::kBorderRings:
        DrawRings(dc, item, area);
        break;
      case SkinItem::kPlacedImage:
        DrawPlaced(dc, item, area);
        break;
    }
  }
  // The area's bounds are passed on so subclasses that override DrawTextRuns can use them.
  DrawTextRuns(window, dc, left, top, right, bottom);
}

void CSkinDrawing::DrawTextRuns(CWnd* window, CDC& dc, int, int, int, int) {
  for (const std::vector<SkinTextStyle>& group : m_textGroups) {
    DrawSkinTextGroup(window, dc, group);
  }
}

void CSkinDrawing::OnAfterDrawSkin(CDC&) {}

void CSkinDrawing::AddSliceImage(int resourceId, const std::string& resourceType, bool fillWindow,
                                 int drawMode, int rotateFlip, const SliceMargins& margins,
                                 const CRect& destination) {
  SkinItem item;
  item.kind = SkinItem::kSliceImage;
  item.resourceId = resourceId;
  item.resourceType = resourceType;
  item.fillWindow = fillWindow;
  // Out-of-range modes are clamped, so -1 becomes the first mode and 7 the last.
  item.drawMode = static_cast<SkinItem::DrawMode>(std::clamp(drawMode, 0, 2));
  item.rotateFlip = rotateFlip;
  item.margins = margins;
  item.rect = destination;
  for (SkinItem& existing : m_items) {
    // A match on fill mode, margins and rotation swaps only the resource; the matched item keeps
    // its own draw mode and destination rectangle.
    if (existing.kind == SkinItem::kSliceImage && existing.fillWindow == fillWindow &&
        existing.margins.top == margins.top && existing.margins.bottom == margins.bottom &&
        existing.margins.left == margins.left && existing.margins.right == margins.right &&
        existing.rotateFlip == rotateFlip) {
      existing.resourceId = resourceId;
      existing.resourceType = resourceType;
      existing.source = SkinItem::kFromResource;
      return;
    }
  }
  m_items.push_back(std::move(item));
}

void CSkinDrawing::AddBorderRings(const CRect& rect, int ellipseWidth, int ellipseHeight,
                                  const std::vector<framework::COLORREF>& colours) {
  std::vector<framework::COLORREF> list;
  for (framework::COLORREF colour : colours) {
    // 0xFFFFFFFF ends the list: {red, blue, 0xFFFFFFFF, green} keeps only two rings.
    if (colour == 0xFFFFFFFFu) {
      break;
    }
    list.push_back(colour);
  }
  for (SkinItem& existing : m_items) {
    if (existing.kind == SkinItem::kBorderRings && existing.rect == rect &&
        existing.ellipseWidth == ellipseWidth && existing.ellipseHeight == ellipseHeight) {
      existing.colours = std::move(list);
      return;
    }
  }
  SkinItem item;
  item.kind = SkinItem::kBorderRings;
  item.rect = rect;
  item.ellipseWidth = ellipseWidth;
  item.ellipseHeight = ellipseHeight;
  item.colours = std::move(list);
  m_items.push_back(std::move(item));
}

void CSkinDrawing::AddPlacedImage(int resourceId, const std::string& resourceType, int x, int y,
                                  int rotateFlip) {
  // Loaded here only for its size, which is part of the match and becomes the item's source
  // rectangle.
  const Image image = LoadResourceImage(resourceType, resourceId);
  const CRect whole{0, 0, image.Width(), image.Height()};
  for (SkinItem& existing : m_items) {
    // An item at the same point with the same image size and rotation takes the new resource in
    // place of a new item being added.
    if (existing.kind == SkinItem::kPlacedImage && existing.point == framework::CPoint{x, y} &&
        existing.sourceRect.Width() == whole.Width() &&
        existing.sourceRect.Height() == whole.Height() && existing.rotateFlip == rotateFlip) {
      existing.resourceId = resourceId;
      existing.resourceType = resourceType;
      existing.source = SkinItem::kFromResource;
      return;
    }
  }
  SkinItem item;
  item.kind = SkinItem::kPlacedImage;
  item.resourceId = resourceId;
  item.resourceType = resourceType;
  item.point = {x, y};
  item.sourceRect = whole;
  item.naturalWidth = image.Width();
  item.naturalHeight = image.Height();
  item.rotateFlip = rotateFlip;
  m_items.push_back(std::move(item));
}

void CSkinDrawing::SetTextRuns(const std::vector<SkinTextStyle>& runs) {
  // Empty lists are never stored, so every group has a first run; the lookups here and in
  // RemoveTextRuns rely on that.
  if (runs.empty()) {
    return;
  }
  for (std::vector<SkinTextStyle>& group : m_textGroups) {
    // A group is identified by the position of its first run; a new list starting at the same
    // point replaces the old group.
    if (group.front().x == runs.front().x && group.front().y == runs.front().y) {
      group = runs;
      return;
    }
  }
  m_textGroups.push_back(runs);
}

void CSkinDrawing::RemoveTextRuns(float x, float y) {
  std::erase_if(m_textGroups, [x, y](const std::vector<SkinTextStyle>& group) {
    return group.front().x == x && group.front().y == y;
  });
}

void CSkinDrawing::AddText(CWnd*, const std::string& text, const std::string& fontFamily,
                           framework::ARGB colour, float size, bool bold, float x, float y) {
  SkinTextStyle style;
  style.text = text;
  style.fontFamily = fontFamily;
  style.textColour = colour;
  style.size = size;
  style.fontStyle = bold ? framework::kFontBold : 0;
  style.x = x;
  style.y = y;
  // Every run made here gets a fixed 300x30 box and alignment 3, and replaces any text group whose
  // first run is at the same x and y.
  style.width = 300;
  style.height = 30;
  style.alignment = 3;
  SetTextRuns({style});
}
