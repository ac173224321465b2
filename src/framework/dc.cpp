/*
 * Implements the CDC drawing surface over cairo, with Pango for text. All per-context data sits in
 * State: a memory context owns an Image and a cairo context on its surface, while an attached
 * context only holds a reference. The logical origin is kept as a translation of the cairo matrix,
 * and each drawing call saves and restores cairo state so that colours, clips and scales never
 * leak into the next call. DrawString and MeasureString share MakeLayout and PlaceLayout, so a
 * measured box matches the drawn one; DrawText maps GDI flags onto them using the selected font
 * and colours.
 */
#include "framework/dc.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <set>
#include <utility>

#include "framework/text_encoding.h"

namespace framework {

struct CDC::State {
  cairo_t* cr = nullptr;
  Image bitmap;
  // Kept in surface coordinates; GetClipBox moves it by the origin on every call.
  CRect clipBox;  // surface coordinates
  CPoint origin;
  // Default family for DrawText until SelectFont is called; when it is not installed, MakeLayout
  // falls back to Sans.
  FontSpec font{"宋体", 9.0f, 0};
  COLORREF textColour = 0;
  COLORREF backColour = 0xFFFFFF;
  int backMode = OPAQUE;
};

namespace {

// Point sizes become pixels at 96 dpi: a 9-point font is 12 pixels.
constexpr double kPixelsPerPoint = 96.0 / 72.0;

void SetColorRef(cairo_t* cr, COLORREF c) {
  // COLORREF carries no alpha, so these fills are fully opaque.
  cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}

void SetArgb(cairo_t* cr, ARGB c) {
  // Alpha is the top byte and red the next one: 0x80FF0000 is red at alpha 128/255, about 0.5.
  cairo_set_source_rgba(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0,
                        (c & 0xFF) / 255.0, (c >> 24) / 255.0);
}

cairo_filter_t FilterOf(Interpolation interpolation) {
  switch (interpolation) {
    case Interpolation::NearestNeighbor:
      return CAIRO_FILTER_NEAREST;
    case Interpolation::Bilinear:
      return CAIRO_FILTER_BILINEAR;
    case Interpolation::HighQualityBicubic:
      break;
  }
  // cairo's best filter is a Catmull-Rom cubic.
  return CAIRO_FILTER_BEST;
}

std::string ToLowerAscii(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Built once under call_once, so concurrent first calls see one set; names are lowercased to make
// the lookup case-insensitive.
const std::set<std::string>& InstalledFamilies() {
  static std::once_flag once;
  static std::set<std::string>* families = nullptr;
  std::call_once(once, [] {
    // The generic names are seeded so that IsFontFamilyInstalled accepts them even though
    // fontconfig does not list them as families.
    families = new std::set<std::string>{"sans", "sans-serif", "serif", "monospace"};
    PangoFontMap* map = pango_cairo_font_map_get_default();
    PangoFontFamily** list = nullptr;
    int count = 0;
    pango_font_map_list_families(map, &list, &count);
    for (int i = 0; i < count; ++i) {
      families->insert(ToLowerAscii(pango_font_family_get_name(list[i])));
    }
    // Only the array is freed; the family objects belong to the font map.
    g_free(list);
  });
  return *families;
}

PangoLayout* MakeLayout(cairo_t* cr, const std::string& text, const FontSpec& font,
                        const RectF& layout, const StringFormat& format) {
  PangoLayout* pango = pango_cairo_create_layout(cr);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
  pango_cairo_context_set_font_options(pango_layout_get_context(pango), options);
  cairo_font_options_destroy(options);
  // Needed after the context's font options change, so that the layout measures with the new
  // antialias and hinting settings.
  pango_layout_context_changed(pango);

  // Families come in the system code page and Pango wants UTF-8; one not listed by fontconfig
  // becomes Sans.
  const std::string family = ToUtf8(font.family);
  PangoFontDescription* description = pango_font_description_new();
  pango_font_description_set_family(description,
                                    IsFontFamilyInstalled(family) ? family.c_str() : "Sans");
  // Absolute size in device pixels, never under one: 9 points gives 12 × PANGO_SCALE.
  pango_font_description_set_absolute_size(
      description, std::max(1.0, font.sizePoints * kPixelsPerPoint) * PANGO_SCALE);
  pango_font_description_set_weight(
      description, (font.style & kFontBold) ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(
      description, (font.style & kFontItalic) ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  pango_layout_set_font_description(pango, description);
  pango_font_description_free(description);

  if (font.style & (kFontUnderline | kFontStrikeout)) {
    PangoAttrList* attributes = pango_attr_list_new();
    if (font.style & kFontUnderline) {
      pango_attr_list_insert(attributes, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    }
    if (font.style & kFontStrikeout) {
      pango_attr_list_insert(attributes, pango_attr_strikethrough_new(TRUE));
    }
    pango_layout_set_attributes(pango, attributes);
    pango_attr_list_unref(attributes);
  }

  const std::string utf8 = ToUtf8(text);
  pango_layout_set_text(pango, utf8.c_str(), static_cast<int>(utf8.size()));
  // A single line without trimming keeps its full width; PlaceLayout aligns it.
  if (layout.width > 0 && !(format.noWrap && !format.ellipsis)) {
    pango_layout_set_width(pango, static_cast<int>(layout.width * PANGO_SCALE));
    if (format.noWrap) {
      // A height of zero limits the layout to one line, which the ellipsis then trims.
      pango_layout_set_height(pango, 0);
    } else {
      pango_layout_set_wrap(pango, PANGO_WRAP_WORD_CHAR);
      if (layout.height > 0) {
        // A positive height limits the wrapped lines; with ellipsis on, the last line that fits is
        // the one trimmed.
        pango_layout_set_height(pango, static_cast<int>(layout.height * PANGO_SCALE));
      }
    }
    if (format.ellipsis || format.noWrap) {
      pango_layout_set_ellipsize(pango,
                                 format.ellipsis ? PANGO_ELLIPSIZE_END : PANGO_ELLIPSIZE_NONE);
    }
  }
  switch (format.horizontal) {
    case StringFormat::Align::Near:
      pango_layout_set_alignment(pango, PANGO_ALIGN_LEFT);
      break;
    case StringFormat::Align::Center:
      pango_layout_set_alignment(pango, PANGO_ALIGN_CENTER);
      break;
    case StringFormat::Align::Far:
      pango_layout_set_alignment(pango, PANGO_ALIGN_RIGHT);
      break;
  }
  return pango;
}

// Where the text's box lands, and the pen position to draw the layout from.
RectF PlaceLayout(PangoLayout* pango, const RectF& layout, const StringFormat& format, double& penX,
                  double& penY) {
  PangoRectangle logical;
  pango_layout_get_pixel_extents(pango, nullptr, &logical);
  double offsetY = 0;
  // Vertical alignment needs a layout height; a centred 14-pixel line in a 20-pixel box starts 3
  // pixels down, and a taller text gets a negative offset.
  if (layout.height > 0) {
    if (format.vertical == StringFormat::Align::Center) {
      offsetY = (layout.height - logical.height) / 2.0;
    } else if (format.vertical == StringFormat::Align::Far) {
      offsetY = layout.height - logical.height;
    }
  }
  double offsetX = 0;
  // Horizontal alignment applies only to a layout without a Pango width: a far-aligned 40-pixel
  // line in a 100-pixel box moves 60 pixels right.
  if (pango_layout_get_width(pango) < 0 && layout.width > 0) {
    if (format.horizontal == StringFormat::Align::Center) {
      offsetX = (layout.width - logical.width) / 2.0;
    } else if (format.horizontal == StringFormat::Align::Far) {
      offsetX = layout.width - logical.width;
    }
  }
  penX = layout.x + offsetX;
  penY = layout.y + offsetY;
  // The logical rectangle's x and y are relative to the pen, so they are added to give the box in
  // drawing coordinates.
  return {static_cast<float>(penX + logical.x), static_cast<float>(penY + logical.y),
          static_cast<float>(logical.width), static_cast<float>(logical.height)};
}

}  // namespace

bool IsFontFamilyInstalled(const std::string& familyUtf8) {
  return InstalledFamilies().count(ToLowerAscii(familyUtf8)) > 0;
}

COLORREF GetSysColor(int index) {
  // COLOR_BTNFACE is light grey; every other index gives white.
  return index == COLOR_BTNFACE ? RGB(240, 240, 240) : RGB(255, 255, 255);
}

CDC::CDC() : m_state(std::make_unique<State>()) {}

CDC::~CDC() {
  if (m_state->cr) {
    cairo_destroy(m_state->cr);
  }
}

bool CDC::CreateMemory(int width, int height) {
  // The new bitmap is made first, so on failure the old context and bitmap stay usable.
  Image bitmap = Image::Create(width, height);
  if (bitmap.IsNull()) {
    return false;
  }
  if (m_state->cr) {
    cairo_destroy(m_state->cr);
  }
  m_state->bitmap = bitmap;
  // The context starts with an identity matrix, which is why the origin is reset to zero below.
  m_state->cr = cairo_create(static_cast<cairo_surface_t*>(bitmap.NativeSurface()));
  m_state->clipBox = {0, 0, width, height};
  m_state->origin = {};
  return true;
}

void CDC::AttachNative(void* cairoContext, const CRect& clipBox) {
  if (m_state->cr) {
    cairo_destroy(m_state->cr);
  }
  // Taking a reference keeps the destructor's cairo_destroy balanced for a context this object did
  // not create.
  m_state->cr = cairo_reference(static_cast<cairo_t*>(cairoContext));
  // An attached context owns no bitmap, so GetBitmap returns a null image.
  m_state->bitmap = Image();
  m_state->clipBox = clipBox;
  m_state->origin = {};
}

Image CDC::GetBitmap() const { return m_state->bitmap; }

void* CDC::NativeContext() const { return m_state->cr; }

void CDC::SetViewportOrg(int x, int y) {
  if (!m_state->cr) {
    return;
  }
  // Translates only by the change since the last call, so origins do not add up: moving from (10,
  // 0) to (30, 5) translates by (20, 5).
  cairo_translate(m_state->cr, x - m_state->origin.x, y - m_state->origin.y);
  m_state->origin = {x, y};
}

CPoint CDC::GetViewportOrg() const { return m_state->origin; }

CRect CDC::GetClipBox() const {
  CRect box = m_state->clipBox;
  // With a surface clip of (0, 0, 100, 50) and origin (10, 10), the logical box is (-10, -10, 90,
  // 40).
  box.OffsetRect(-m_state->origin.x, -m_state->origin.y);
  return box;
}

void CDC::FillSolidRect(const CRect& rect, COLORREF colour) {
  if (!m_state->cr || rect.IsRectEmpty()) {
    return;
  }
  cairo_save(m_state->cr);
  SetColorRef(m_state->cr, colour);
  cairo_rectangle(m_state->cr, rect.left, rect.top, rect.Width(), rect.Height());
  cairo_fill(m_state->cr);
  cairo_restore(m_state->cr);
}

void CDC::FillRectARGB(const RectF& rect, ARGB colour) {
  if (!m_state->cr) {
    return;
  }
  cairo_save(m_state->cr);
  SetArgb(m_state->cr, colour);
  cairo_rectangle(m_state->cr, rect.x, rect.y, rect.width, rect.height);
  cairo_fill(m_state->cr);
  cairo_restore(m_state->cr);
}

void CDC::RoundRect(const CRect& rect, int ellipseWidth, int ellipseHeight, COLORREF pen,
                    COLORREF brush) {
  cairo_t* cr = m_state->cr;
  if (!cr || rect.IsRectEmpty()) {
    return;
  }
  // The pen runs along the inside of the rectangle, as GDI draws a one-pixel pen.
  const double x = rect.left + 0.5;
  const double y = rect.top + 0.5;
  const double w = rect.Width() - 1.0;
  const double h = rect.Height() - 1.0;
  // Radii are capped at half the traced size: an 8 × 8 ellipse on that rect gives rx 4 and ry 4.
  const double rx = std::min(ellipseWidth / 2.0, w / 2.0);
  const double ry = std::min(ellipseHeight / 2.0, h / 2.0);
  cairo_save(cr);
  cairo_new_path(cr);
  // A zero or negative radius draws a plain rectangle.
  if (rx <= 0 || ry <= 0) {
    cairo_rectangle(cr, x, y, w, h);
  } else {
    // Each row is a corner centre and a start angle; the quarter arcs run top-right, bottom-right,
    // bottom-left, top-left, and cairo joins them with the straight sides.
    const double corners[4][3] = {{x + w - rx, y + ry, -M_PI / 2},
                                  {x + w - rx, y + h - ry, 0},
                                  {x + rx, y + h - ry, M_PI / 2},
                                  {x + rx, y + ry, M_PI}};
    for (const auto& corner : corners) {
      cairo_save(cr);
      cairo_translate(cr, corner[0], corner[1]);
      // Scaling the unit circle turns it into an ellipse quarter; the save and restore keep the
      // scale out of the later stroke width.
      cairo_scale(cr, rx, ry);
      cairo_arc(cr, 0, 0, 1, corner[2], corner[2] + M_PI / 2);
      cairo_restore(cr);
    }
    cairo_close_path(cr);
  }
  SetColorRef(cr, brush);
  // The fill keeps the path so that the pen stroke follows the same outline on top of it.
  cairo_fill_preserve(cr);
  SetColorRef(cr, pen);
  cairo_set_line_width(cr, 1.0);
  cairo_stroke(cr);
  cairo_restore(cr);
}

void CDC::BitBlt(int x, int y, int width, int height, const CDC& source, int sourceX, int sourceY) {
  // A copy is a stretch with the same size on both sides, so the scale below is 1.
  StretchBlt(x, y, width, height, source, sourceX, sourceY, width, height);
}

void CDC::StretchBlt(int x, int y, int width, int height, const CDC& source, int sourceX,
                     int sourceY, int sourceWidth, int sourceHeight) {
  cairo_t* cr = m_state->cr;
  if (!cr || !source.m_state->cr || width <= 0 || height <= 0 || sourceWidth <= 0 ||
      sourceHeight <= 0) {
    return;
  }
  // The source's origin is added because its target surface is addressed in surface coordinates
  // while sourceX and sourceY are logical.
  cairo_surface_t* surface = cairo_get_target(source.m_state->cr);
  const CPoint origin = source.m_state->origin;
  cairo_save(cr);
  cairo_rectangle(cr, x, y, width, height);
  cairo_clip(cr);
  cairo_translate(cr, x, y);
  // A 100-pixel source drawn 200 wide scales by 2, and nearest filtering keeps pixels sharp.
  cairo_scale(cr, static_cast<double>(width) / sourceWidth,
              static_cast<double>(height) / sourceHeight);
  cairo_set_source_surface(cr, surface, -(sourceX + origin.x), -(sourceY + origin.y));
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  // SOURCE replaces destination pixels, alpha included, inside the clip instead of blending over
  // them.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_restore(cr);
}

void CDC::DrawImage(const Image& image, const RectF& destination, const CRect& source,
                    Interpolation interpolation, const ColorMatrix* matrix) {
  cairo_t* cr = m_state->cr;
  // The source is cut to the image bounds first: (-5, 0, 10, 10) on an 8 × 8 image becomes (0, 0,
  // 8, 8).
  const CRect src = source.Intersect({0, 0, image.Width(), image.Height()});
  if (!cr || image.IsNull() || src.IsRectEmpty() || destination.width <= 0 ||
      destination.height <= 0) {
    return;
  }
  const Image shown = matrix ? image.WithColorMatrix(*matrix) : image;
  // A sub-surface lets the filter sample only the source rectangle, and PAD repeats its edge
  // pixels, so nothing from outside bleeds in.
  cairo_surface_t* part =
      cairo_surface_create_for_rectangle(static_cast<cairo_surface_t*>(shown.NativeSurface()),
                                         src.left, src.top, src.Width(), src.Height());
  cairo_save(cr);
  cairo_rectangle(cr, destination.x, destination.y, destination.width, destination.height);
  cairo_clip(cr);
  cairo_translate(cr, destination.x, destination.y);
  // Scales the source size onto the destination size, for example 16 source pixels over 32
  // destination pixels give 2.
  cairo_scale(cr, destination.width / src.Width(), destination.height / src.Height());
  cairo_set_source_surface(cr, part, 0, 0);
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(cairo_get_source(cr), FilterOf(interpolation));
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_surface_destroy(part);
}

void CDC::DrawImage(const Image& image, int x, int y) {
  DrawImage(image,
            {static_cast<float>(x), static_cast<float>(y), static_cast<float>(image.Width()),
             static_cast<float>(image.Height())},
            {0, 0, image.Width(), image.Height()}, Interpolation::NearestNeighbor);
}

void CDC::DrawImageTiled(const Image& image, const RectF& destination, const CRect& source) {
  cairo_t* cr = m_state->cr;
  const CRect src = source.Intersect({0, 0, image.Width(), image.Height()});
  if (!cr || image.IsNull() || src.IsRectEmpty() || destination.width <= 0 ||
      destination.height <= 0) {
    return;
  }
  cairo_surface_t* part =
      cairo_surface_create_for_rectangle(static_cast<cairo_surface_t*>(image.NativeSurface()),
                                         src.left, src.top, src.Width(), src.Height());
  cairo_save(cr);
  cairo_rectangle(cr, destination.x, destination.y, destination.width, destination.height);
  cairo_clip(cr);
  // The pattern is anchored at the destination's top-left, so the first tile starts there and the
  // clip cuts the copies at the right and bottom.
  cairo_set_source_surface(cr, part, destination.x, destination.y);
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_REPEAT);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_surface_destroy(part);
}

RectF CDC::DrawString(const std::string& text, const FontSpec& font, const RectF& layout,
                      const StringFormat& format, ARGB colour) {
  cairo_t* cr = m_state->cr;
  if (!cr) {
    return {};
  }
  PangoLayout* pango = MakeLayout(cr, text, font, layout, format);
  double penX = 0;
  double penY = 0;
  const RectF box = PlaceLayout(pango, layout, format, penX, penY);
  cairo_save(cr);
  // Clipping happens only when both sizes are positive; otherwise the text may run past the layout
  // rectangle.
  if (layout.width > 0 && layout.height > 0) {
    cairo_rectangle(cr, layout.x, layout.y, layout.width, layout.height);
    cairo_clip(cr);
  }
  SetArgb(cr, colour);
  cairo_move_to(cr, penX, penY);
  // The layout's top-left is drawn at the current point, set just before from PlaceLayout's pen.
  pango_cairo_show_layout(cr, pango);
  cairo_restore(cr);
  g_object_unref(pango);
  // The returned box is the text's full extent even where the clip cut it.
  return box;
}

RectF CDC::MeasureString(const std::string& text, const FontSpec& font, const RectF& layout,
                         const StringFormat& format) {
  cairo_t* cr = m_state->cr;
  if (!cr) {
    return {};
  }
  PangoLayout* pango = MakeLayout(cr, text, font, layout, format);
  double penX = 0;
  double penY = 0;
  // Same layout and placement as DrawString without drawing, so both return the same box for the
  // same arguments.
  const RectF box = PlaceLayout(pango, layout, format, penX, penY);
  g_object_unref(pango);
  return box;
}

void CDC::SelectFont(const FontSpec& font) { m_state->font = font; }

// Like the GDI setters below, returns the previous value so that callers can put it back.
COLORREF CDC::SetTextColor(COLORREF colour) { return std::exchange(m_state->textColour, colour); }

int CDC::SetBkMode(int mode) { return std::exchange(m_state->backMode, mode); }

COLORREF CDC::SetBkColor(COLORREF colour) { return std::exchange(m_state->backColour, colour); }

void CDC::DrawText(const std::string& text, const CRect& rect, UINT format) {
  if (!m_state->cr) {
    return;
  }
  // In OPAQUE mode the whole rectangle takes the background colour before the text is drawn.
  if (m_state->backMode == OPAQUE) {
    FillSolidRect(rect, m_state->backColour);
  }
  StringFormat stringFormat;
  // DT_CENTER is tested first, so a format with both DT_CENTER and DT_RIGHT centres.
  stringFormat.horizontal = (format & DT_CENTER)  ? StringFormat::Align::Center
                            : (format & DT_RIGHT) ? StringFormat::Align::Far
                                                  : StringFormat::Align::Near;
  // As in GDI, vertical centring and bottom alignment apply only to single-line text; multi-line
  // text stays at the top.
  stringFormat.vertical = !(format & DT_SINGLELINE) ? StringFormat::Align::Near
                          : (format & DT_VCENTER)   ? StringFormat::Align::Center
                          : (format & DT_BOTTOM)    ? StringFormat::Align::Far
                                                    : StringFormat::Align::Near;
  stringFormat.noWrap = (format & DT_SINGLELINE) != 0;
  stringFormat.ellipsis = (format & DT_END_ELLIPSIS) != 0;
  const COLORREF c = m_state->textColour;
  DrawString(text, m_state->font,
             {static_cast<float>(rect.left), static_cast<float>(rect.top),
              static_cast<float>(rect.Width()), static_cast<float>(rect.Height())},
             stringFormat, MakeARGB(255, GetRValue(c), GetGValue(c), GetBValue(c)));
}

}  // namespace framework
