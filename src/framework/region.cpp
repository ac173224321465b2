/*
 * Wraps a cairo region, which is a set of integer rectangles, behind a heap-held Native holder, so
 * copying duplicates the region and moving swaps holders. Shapes are built from rectangles:
 * FromEllipse adds one rectangle one row high for each pixel row, and Combine maps each mode to
 * cairo's in-place set operation.
 */
#include "framework/region.h"

#include <cairo.h>

#include <cmath>

namespace framework {

struct CRgn::Native {
  cairo_region_t* region;
};

CRgn::CRgn() : m_native(std::make_unique<Native>(Native{cairo_region_create()})) {}

CRgn::~CRgn() {
  if (m_native) {
    cairo_region_destroy(m_native->region);
  }
}

CRgn::CRgn(const CRgn& other)
    : m_native(std::make_unique<Native>(Native{cairo_region_copy(other.m_native->region)})) {}

CRgn& CRgn::operator=(const CRgn& other) {
  if (this != &other) {
    // The copy is taken before the old region is released, and the Native holder itself is kept.
    cairo_region_t* copy = cairo_region_copy(other.m_native->region);
    cairo_region_destroy(m_native->region);
    m_native->region = copy;
  }
  return *this;
}

// The moved-from object receives the empty region made by the delegated constructor, so it stays
// usable.
CRgn::CRgn(CRgn&& other) noexcept : CRgn() { std::swap(m_native, other.m_native); }

CRgn& CRgn::operator=(CRgn&& other) noexcept {
  // The moved-from object ends up with this object's former region and frees it when it is
  // destroyed.
  std::swap(m_native, other.m_native);
  return *this;
}

CRgn CRgn::FromRect(const CRect& rect) {
  CRgn region;
  region.AddRect(rect);
  return region;
}

CRgn CRgn::FromEllipse(const CRect& box) {
  CRgn region;
  const double a = box.Width() / 2.0;
  const double b = box.Height() / 2.0;
  if (a <= 0 || b <= 0) {
    return region;
  }
  const double cx = box.left + a;
  const double cy = box.top + b;
  for (int y = box.top; y < box.bottom; ++y) {
    // Each row is sampled at its pixel centre: a 4 by 4 box gives a = b = 2, so row 0 has dy =
    // -0.75 and half = 1.32 and spans x 1..3, while row 1 spans x 0..4.
    const double dy = (y + 0.5 - cy) / b;
    if (dy * dy >= 1.0) {
      continue;
    }
    const double half = a * std::sqrt(1.0 - dy * dy);
    const int left = static_cast<int>(std::lround(cx - half));
    const int right = static_cast<int>(std::lround(cx + half));
    region.AddRect({left, y, right, y + 1});
  }
  return region;
}

void CRgn::Combine(const CRgn& other, CombineMode mode) {
  switch (mode) {
    case RGN_AND:
      cairo_region_intersect(m_native->region, other.m_native->region);
      break;
    case RGN_OR:
      cairo_region_union(m_native->region, other.m_native->region);
      break;
    case RGN_XOR:
      cairo_region_xor(m_native->region, other.m_native->region);
      break;
    case RGN_DIFF:
      cairo_region_subtract(m_native->region, other.m_native->region);
      break;
    case RGN_COPY:
      *this = other;
      break;
  }
}

void CRgn::AddRect(const CRect& rect) {
  if (rect.IsRectEmpty()) {
    return;
  }
  const cairo_rectangle_int_t r{rect.left, rect.top, rect.Width(), rect.Height()};
  cairo_region_union_rectangle(m_native->region, &r);
}

bool CRgn::PtInRegion(int x, int y) const {
  return cairo_region_contains_point(m_native->region, x, y);
}

bool CRgn::IsEmpty() const { return cairo_region_is_empty(m_native->region); }

CRect CRgn::GetBox() const {
  cairo_rectangle_int_t r;
  cairo_region_get_extents(m_native->region, &r);
  // cairo reports x, y, width and height, while CRect takes the right and bottom edges.
  return {r.x, r.y, r.x + r.width, r.y + r.height};
}

std::vector<CRect> CRgn::GetRects() const {
  std::vector<CRect> rects;
  const int count = cairo_region_num_rectangles(m_native->region);
  for (int i = 0; i < count; ++i) {
    cairo_rectangle_int_t r;
    cairo_region_get_rectangle(m_native->region, i, &r);
    rects.push_back({r.x, r.y, r.x + r.width, r.y + r.height});
  }
  return rects;
}

void CRgn::Offset(int dx, int dy) { cairo_region_translate(m_native->region, dx, dy); }

void* CRgn::NativeRegion() const { return m_native->region; }

}  // namespace framework
