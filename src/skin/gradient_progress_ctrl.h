#pragma once

#include <string>

#include "framework/controls.h"
#include "framework/dc.h"

// A progress control painted as colour bands from a start to an end colour along its full
// length, the filled part ending at a band boundary, the rest in a background colour, with an
// optional percentage text.
class CGradientProgressCtrl : public framework::CProgressCtrl {
 public:
  CGradientProgressCtrl();

  // Store the value and tell the control, as the windows do.
  void SetRange(int lower, int upper);
  int SetPos(int position);
  int GetPos() const { return m_nPos; }
  void SetStartColour(framework::COLORREF colour) { m_clrStart = colour; }
  void SetEndColour(framework::COLORREF colour) { m_clrEnd = colour; }
  void SetBackgroundColour(framework::COLORREF colour) { m_clrBkGround = colour; }
  void SetTextColour(framework::COLORREF colour) { m_clrText = colour; }
  void ShowPercent(bool show) { m_bShowPercent = show; }

  // The number of bands between two colours: the largest change of one component.
  static int BandCount(framework::COLORREF start, framework::COLORREF end);
  // The percentage as shown ("%3.0f %%").
  std::string PercentText() const;

  framework::LRESULT WindowProc(framework::UINT message, framework::WPARAM wParam,
                                framework::LPARAM lParam) override;

  int m_nLower = 0;
  int m_nUpper = 100;
  int m_nStep = 10;
  int m_nPos = 0;
  framework::COLORREF m_clrStart = 0x0000FF;
  framework::COLORREF m_clrEnd = 0xFF0000;
  framework::COLORREF m_clrBkGround;
  framework::COLORREF m_clrText = 0xFFFFFF;
  bool m_bShowPercent = false;

 private:
  void Paint(framework::CDC& dc, const framework::CRect& area,
             framework::COLORREF outOfRangeColour);
};
