#pragma once

#include <memory>
#include <string>

#include "framework/image.h"
#include "framework/win_types.h"

namespace framework {

struct RectF {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
  bool operator==(const RectF&) const = default;
};

// A typeface request; the family is in the system code page. A family that is not installed
// falls back to the generic sans-serif family (fontconfig then finds a face that has the
// characters, CJK included).
struct FontSpec {
  std::string family;
  float sizePoints = 9.0f;
  int style = 0;  // bold 1, italic 2, underline 4, strikeout 8
};

inline constexpr int kFontBold = 1;
inline constexpr int kFontItalic = 2;
inline constexpr int kFontUnderline = 4;
inline constexpr int kFontStrikeout = 8;

// How a string sits in its layout rectangle (our GDI+ string format).
struct StringFormat {
  enum class Align { Near, Center, Far };
  Align horizontal = Align::Near;
  Align vertical = Align::Near;
  bool ellipsis = false;  // trim what does not fit and end in "…"
  bool noWrap = false;
};

enum class Interpolation { NearestNeighbor, Bilinear, HighQualityBicubic };

inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;

// A drawing surface (our device context plus GDI+ graphics) over cairo: either a window's paint
// context handed in by the framework, or a memory context that owns its bitmap.
class CDC {
 public:
  CDC();
  virtual ~CDC();
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;

  // A memory context with a transparent bitmap of that size; false when the size is not
  // positive.
  bool CreateMemory(int width, int height);
  // Wraps a cairo context the framework was given to paint on; clipBox in this context's
  // coordinates.
  void AttachNative(void* cairoContext, const CRect& clipBox);

  // The memory context's bitmap (shared, not copied); null for other contexts.
  Image GetBitmap() const;
  void* NativeContext() const;
  bool IsPrinting() const { return false; }

  // Moves the origin: drawing at (x, y) lands at (x + origin.x, y + origin.y) of the surface.
  void SetViewportOrg(int x, int y);
  CPoint GetViewportOrg() const;
  // The drawable area in logical coordinates.
  CRect GetClipBox() const;

  void FillSolidRect(const CRect& rect, COLORREF colour);
  void FillRectARGB(const RectF& rect, ARGB colour);
  // A rounded rectangle with a one-pixel pen and a solid brush (GDI RoundRect).
  void RoundRect(const CRect& rect, int ellipseWidth, int ellipseHeight, COLORREF pen,
                 COLORREF brush);
  // Copies pixels of another context (its logical coordinates) to this one.
  void BitBlt(int x, int y, int width, int height, const CDC& source, int sourceX, int sourceY);
  void StretchBlt(int x, int y, int width, int height, const CDC& source, int sourceX, int sourceY,
                  int sourceWidth, int sourceHeight);

  // Draws the source rectangle of the image stretched over the destination; edges do not
  // bleed in pixels from outside the source rectangle.
  void DrawImage(const Image& image, const RectF& destination, const CRect& source,
                 Interpolation interpolation = Interpolation::HighQualityBicubic,
                 const ColorMatrix* matrix = nullptr);
  void DrawImage(const Image& image, int x, int y);
  // Repeats the source rectangle at natural size over the destination, the last copies cut.
  void DrawImageTiled(const Image& image, const RectF& destination, const CRect& source);

  // Text in the GDI+ way: the string's bounding box is returned (also when drawing).
  RectF DrawString(const std::string& text, const FontSpec& font, const RectF& layout,
                   const StringFormat& format, ARGB colour);
  RectF MeasureString(const std::string& text, const FontSpec& font, const RectF& layout,
                      const StringFormat& format);

  // Text in the GDI way, with the selected font, text colour and background mode.
  void SelectFont(const FontSpec& font);
  COLORREF SetTextColor(COLORREF colour);
  int SetBkMode(int mode);
  COLORREF SetBkColor(COLORREF colour);
  void DrawText(const std::string& text, const CRect& rect, UINT format);

 private:
  struct State;
  std::unique_ptr<State> m_state;
};

// Whether fontconfig knows the family (UTF-8 name).
bool IsFontFamilyInstalled(const std::string& familyUtf8);
// The system's colours (GetSysColor).
COLORREF GetSysColor(int index);

}  // namespace framework
