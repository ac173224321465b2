#pragma once

#include "framework/dialog.h"
#include "skin/skin_drawing.h"

// A borderless dialog painted entirely by its CSkinDrawing part: dragged by a band at the top,
// optionally sized by its edges, with rounded corners and a flicker-free background.
class CSkinDialog : public framework::CDialog, public CSkinDrawing {
 public:
  explicit CSkinDialog(int templateId = 0, framework::CWnd* parent = nullptr);

  // The size hit (HTLEFT ... HTBOTTOMRIGHT) of a client point, or HTNOWHERE: within 6 pixels of
  // an edge counts, corners first.
  static framework::LRESULT HitTestEdge(framework::CPoint point, int width, int height);

  void SetCaptionHeight(int height) { m_captionHeight = height; }
  int GetCaptionHeight() const { return m_captionHeight; }
  void SetCornerDiameters(int topLeft, int topRight, int bottomLeft, int bottomRight);
  void SetMinTrackSize(int width, int height);
  void SetBackgroundColour(framework::COLORREF colour) { m_backgroundColour = colour; }
  void SetSwallowKeys(bool space, bool escape, bool enter);
  void SetSuppressHelp(bool suppress) { m_suppressHelp = suppress; }
  bool IsResizable() const { return m_resizable; }

  bool OnInitDialog() override;
  framework::LRESULT WindowProc(framework::UINT message, framework::WPARAM wParam,
                                framework::LPARAM lParam) override;
  bool PreTranslateMessage(framework::MSG& message) override;

 protected:
  int m_minTrackWidth = 0;
  int m_minTrackHeight = 0;
  bool m_resizable = false;
  int m_cornerTopLeft = 0;
  int m_cornerTopRight = 0;
  int m_cornerBottomLeft = 0;
  int m_cornerBottomRight = 0;
  int m_captionHeight = 0;
  framework::COLORREF m_backgroundColour = 0xFFFFFF;
  bool m_swallowSpace = true;
  bool m_swallowEscape = true;
  bool m_swallowEnter = false;
  bool m_suppressHelp = false;

 private:
  void PaintBackground(framework::CDC& dc);
  void OnLeftButtonDown(framework::CPoint point);
};
