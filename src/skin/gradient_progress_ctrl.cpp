/*
 * Paints a progress control as colour bands from m_clrStart to m_clrEnd, through a memory context
 * so the bar reaches the screen in one copy. SetRange and SetPos store range and position and also
 * send them as messages, which WindowProc records again. Paint therefore sees values set either
 * way. Paint serves both the paint message and a registered skin message that brings its own
 * context in wParam and a dark out-of-range colour.
 */
#include "skin/gradient_progress_ctrl.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "skin/mem_dc_ex.h"

using namespace framework;

namespace {

// One 8-bit channel of a colour: shift 0 red, 8 green, 16 blue.
int Component(COLORREF colour, int shift) { return static_cast<int>((colour >> shift) & 0xFF); }

}  // namespace

CGradientProgressCtrl::CGradientProgressCtrl() : m_clrBkGround(GetSysColor(COLOR_BTNFACE)) {}

void CGradientProgressCtrl::SetRange(int lower, int upper) {
  m_nLower = lower;
  m_nUpper = upper;
  SendMessage(PBM_SETRANGE, 0, MAKELPARAM(lower, upper));
}

int CGradientProgressCtrl::SetPos(int position) {
  const int previous = m_nPos;
  m_nPos = position;
  SendMessage(PBM_SETPOS, static_cast<WPARAM>(position));
  return previous;
}

int CGradientProgressCtrl::BandCount(COLORREF start, COLORREF end) {
  int bands = 0;
  // e.g. 0x0000FF to 0xFF0000: red and blue each change by 255, green by 0, so 255 bands.
  for (int shift : {0, 8, 16}) {
    bands = std::max(bands, std::abs(Component(end, shift) - Component(start, shift)));
  }
  return bands;
}

std::string CGradientProgressCtrl::PercentText() const {
  const double span = m_nUpper - m_nLower;
  // A zero span gives 0 instead of dividing; e.g. range 0..200 at 50 gives 25, printed " 25 %".
  const double percent = span != 0 ? (m_nPos - m_nLower) * 100.0 / span : 0.0;
  char text[32];
  std::snprintf(text, sizeof(text), "%3.0f %%", percent);
  return text;
}

void CGradientProgressCtrl::Paint(CDC& dc, const CRect& area, COLORREF outOfRangeColour) {
  // At or below the lower bound, above the upper bound, or with an upper bound of 0, the whole
  // area is one solid colour and no text is drawn.
  if (m_nPos <= m_nLower || m_nPos > m_nUpper || m_nUpper == 0) {
    dc.FillSolidRect(area, outOfRangeColour);
    return;
  }
  const bool vertical = (GetStyle() & PBS_VERTICAL) != 0;
  const int length = vertical ? area.Height() : area.Width();
  const int across = vertical ? area.Width() : area.Height();
  // The fill scales the position against the upper bound alone, not the span; e.g. 50 of 100 over
  // 300 pixels fills 150.
  const int filled = static_cast<int>(static_cast<double>(m_nPos) / m_nUpper * length);
  CMemDCEx memory(&dc);
  // Equal colours give no change to spread: the whole bar is one band of that colour.
  const int bands = std::max(1, BandCount(m_clrStart, m_clrEnd));
  // Each band reaches one pixel past the area across the bar.
  auto bandRect = [&](int from, int to) {
    return vertical ? CRect{area.left, area.top + from, area.left + across + 1, area.top + to}
                    : CRect{area.left + from, area.top, area.left + to, area.top + across + 1};
  };
  for (int i = 0; i < bands; ++i) {
    // Integer division makes the edges meet and cover 0..length exactly; e.g. 300 pixels in 255
    // bands gives bands of 1 or 2 pixels.
    const int from = i * length / bands;
    const int to = (i + 1) * length / bands;
    // The first band starting past the fill paints everything after it with the background and
    // ends the loop, so the fill ends on a band boundary at or beyond filled.
    if (from > filled) {
      memory.FillSolidRect(bandRect(from, length), m_clrBkGround);
      break;
    }
    auto channel = [&](int shift) {
      const int start = Component(m_clrStart, shift);
      // Band i lies i/bands of the way from start to end, so the last band stops one step short of
      // the end colour.
      return start + (Component(m_clrEnd, shift) - start) * i / bands;
    };
    memory.FillSolidRect(bandRect(from, to),
                         RGB(static_cast<unsigned>(channel(0)), static_cast<unsigned>(channel(8)),
                             static_cast<unsigned>(channel(16))));
  }
  if (m_bShowPercent) {
    memory.SetBkMode(TRANSPARENT);
    memory.SetTextColor(m_clrText);
    memory.SelectFont({"宋体", 9.0f, 0});
    // The text is centred over the whole area, across filled and empty parts alike.
    memory.DrawText(PercentText(), area, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
}

LRESULT CGradientProgressCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Registered on the first call only; every program registering the same name gets the same
  // message number.
  static const UINT flashMessage =
      RegisterWindowMessage("*_RegisterWindowMessageSkinFlashButton_*");
  switch (message) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      CRect client;
      GetClientRect(&client);
      // wParam is taken as the context to paint into.
      Paint(*reinterpret_cast<CDC*>(wParam), client, GetSysColor(COLOR_BTNFACE));
      return 0;
    }
    case PBM_SETRANGE:
      // Range and position from any sender are recorded before the base control sees them; each
      // bound is read as an unsigned 16-bit word, 0 to 65535.
      m_nLower = static_cast<int>(LOWORD(static_cast<uintptr_t>(lParam)));
      m_nUpper = static_cast<int>(HIWORD(static_cast<uintptr_t>(lParam)));
      break;
    case PBM_SETPOS:
      m_nPos = static_cast<int>(wParam);
      break;
    default:
      // The skin message paints only when it carries a context; the area grows 2 pixels on every
      // side to cover the border.
      if (message == flashMessage && wParam != 0) {
        CRect area;
        GetClientRect(&area);
        area.InflateRect(2, 2);
        Paint(*reinterpret_cast<CDC*>(wParam), area, RGB(0x1F, 0x27, 0x2C));
        return 0;
      }
      break;
  }
  return CProgressCtrl::WindowProc(message, wParam, lParam);
}
