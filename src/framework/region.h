#pragma once

#include <memory>
#include <vector>

#include "framework/win_types.h"

namespace framework {

// A set of pixels made of rectangles (our GDI region). Copies are independent.
class CRgn {
 public:
  enum CombineMode { RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5 };

  CRgn();
  ~CRgn();
  CRgn(const CRgn& other);
  CRgn& operator=(const CRgn& other);
  CRgn(CRgn&&) noexcept;
  CRgn& operator=(CRgn&&) noexcept;

  static CRgn FromRect(const CRect& rect);
  // The ellipse inscribed in the rectangle, one rectangle per pixel row.
  static CRgn FromEllipse(const CRect& box);

  void Combine(const CRgn& other, CombineMode mode);
  void AddRect(const CRect& rect);
  bool PtInRegion(int x, int y) const;
  bool IsEmpty() const;
  CRect GetBox() const;
  std::vector<CRect> GetRects() const;
  void Offset(int dx, int dy);

  // The cairo region behind it, for the framework's window code.
  void* NativeRegion() const;

 private:
  struct Native;
  std::unique_ptr<Native> m_native;
};

}  // namespace framework
