/*
 * Lays out and draws styled text runs on a window's device context. SkinTextLayout resolves a
 * run's negative positions and zero sizes against the client area. DrawSkinText builds a string
 * format from the alignment bits, then draws the shadow, the outline and the text in that order,
 * so later layers paint over earlier ones. DrawSkinTextGroup chains runs on one line by placing
 * each after the measured box of the run before it.
 */
#include "skin/skin_text_style.h"

using framework::CDC;
using framework::CRect;
using framework::CWnd;
using framework::RectF;
using framework::StringFormat;

namespace {

StringFormat FormatOf(const SkinTextStyle& style) {
  StringFormat format;
  // Centre is tested before far, so a run with both bits set is centred; with neither bit, as in
  // the default alignment 3, it is near.
  format.horizontal = (style.alignment & kAlignHorizontalCentre) ? StringFormat::Align::Center
                      : (style.alignment & kAlignHorizontalFar)  ? StringFormat::Align::Far
                                                                 : StringFormat::Align::Near;
  format.vertical = (style.alignment & kAlignVerticalCentre) ? StringFormat::Align::Center
                    : (style.alignment & kAlignVerticalFar)  ? StringFormat::Align::Far
                                                             : StringFormat::Align::Near;
  format.ellipsis = style.ellipsis;
  return format;
}

RectF Shifted(RectF rect, float dx, float dy) {
  rect.x += dx;
  rect.y += dy;
  return rect;
}

void DrawOutline(CDC& dc, const SkinTextStyle& style, const framework::FontSpec& font,
                 const RectF& layout, const StringFormat& format, framework::ARGB colour) {
  const float w = style.outlineWidth;
  // The outline is the text drawn four times, shifted by the width left, right, up and down; the
  // text drawn last covers the middle.
  const float shifts[4][2] = {{-w, 0}, {w, 0}, {0, -w}, {0, w}};
  for (const auto& shift : shifts) {
    dc.DrawString(style.text, font, Shifted(layout, shift[0], shift[1]), format, colour);
  }
}

}  // namespace

RectF SkinTextLayout(const SkinTextStyle& style, CWnd* window) {
  RectF layout{style.x, style.y, style.width, style.height};
  if (style.windowRelative && window) {
    CRect client;
    window->GetClientRect(&client);
    const auto width = static_cast<float>(client.Width());
    const auto height = static_cast<float>(client.Height());
    // E.g. an x of -50 in a 300-wide client becomes 250.
    if (layout.x < 0) {
      layout.x += width;
    }
    if (layout.y < 0) {
      layout.y += height;
    }
    if (layout.width <= 0) {
      layout.width = width;
    }
    if (layout.height <= 0) {
      layout.height = height;
    }
  }
  return layout;
}

RectF DrawSkinText(CWnd* window, CDC& dc, const SkinTextStyle& style) {
  const RectF layout = SkinTextLayout(style, window);
  const StringFormat format = FormatOf(style);
  const framework::FontSpec font{style.fontFamily, style.size, style.fontStyle};
  if (style.shadow) {
    const RectF shadowLayout = Shifted(layout, static_cast<float>(style.shadowOffsetX),
                                       static_cast<float>(style.shadowOffsetY));
    // With an outline, the shadow takes the outline's shape in the shadow colour instead of the
    // plain text.
    if (style.outlineWidth == 0.0f) {
      dc.DrawString(style.text, font, shadowLayout, format, style.shadowColour);
    } else {
      DrawOutline(dc, style, font, shadowLayout, format, style.shadowColour);
    }
  }
  if (style.outlineWidth != 0.0f) {
    DrawOutline(dc, style, font, layout, format, style.outlineColour);
  }
  dc.DrawString(style.text, font, layout, format, style.textColour);
  return dc.MeasureString(style.text, font, layout, format);
}

std::vector<RectF> DrawSkinTextGroup(CWnd* window, CDC& dc,
                                     const std::vector<SkinTextStyle>& runs) {
  std::vector<RectF> boxes;
  if (runs.empty()) {
    return boxes;
  }
  boxes.push_back(DrawSkinText(window, dc, runs.front()));
  for (std::size_t i = 1; i < runs.size(); ++i) {
    SkinTextStyle run = runs[i];
    // Each later run takes the first run's y and box size; its own x is read as a gap after the
    // previous box, e.g. a box at x 10, width 40 and a run x of 5 give 10 + 40 + 5 - 3 = 52.
    run.y = runs.front().y;
    run.width = runs.front().width;
    run.height = runs.front().height;
    run.x = boxes.back().x + boxes.back().width + runs[i].x - 3;
    // Near alignment keeps each run starting at its computed x instead of being centred or pushed
    // right within the box.
    run.alignment =
        (run.alignment & ~(kAlignHorizontalCentre | kAlignHorizontalFar)) | kAlignHorizontalNear;
    boxes.push_back(DrawSkinText(window, dc, run));
  }
  return boxes;
}
