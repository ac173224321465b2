/*
 * Runs a dialog without a caption that paints its own background through CSkinDrawing, is dragged
 * by a band of m_captionHeight pixels at the top and, when created with a thick frame, sized from
 * any edge within 6 pixels. WindowProc routes clicks in that band and at the edges to the window
 * manager's move and size handling, shows the system menu on a right click in the band, and
 * reshapes the rounded corners after each size change. Settings made before the window exists are
 * stored and applied in OnInitDialog or on the next WM_SIZE.
 */
#include "skin/skin_dialog.h"

#include "skin/skin_images.h"

using namespace framework;

namespace {

constexpr int kEdgeGrip = 6;

CursorKind CursorOfHit(LRESULT hit) {
  switch (hit) {
    case HTTOPLEFT:
    case HTBOTTOMRIGHT:
      return CursorKind::SizeNWSE;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT:
      return CursorKind::SizeNESW;
    case HTLEFT:
    case HTRIGHT:
      return CursorKind::SizeWE;
    case HTTOP:
    case HTBOTTOM:
      return CursorKind::SizeNS;
    default:
      break;
  }
  return CursorKind::Arrow;
}

}  // namespace

CSkinDialog::CSkinDialog(int templateId, CWnd* parent) : CDialog(templateId, parent) {}

// Distances are measured from each edge, so for width 200 a point at x 196 is 4 pixels from the
// right edge and counts as right. Corner tests come first, so a point near both top and left gives
// HTTOPLEFT rather than HTLEFT.
LRESULT CSkinDialog::HitTestEdge(CPoint point, int width, int height) {
  const bool left = point.x <= kEdgeGrip;
  const bool right = width - point.x <= kEdgeGrip;
  const bool top = point.y <= kEdgeGrip;
  const bool bottom = height - point.y <= kEdgeGrip;
  if (left && top) {
    return HTTOPLEFT;
  }
  if (right && top) {
    return HTTOPRIGHT;
  }
  if (left && bottom) {
    return HTBOTTOMLEFT;
  }
  if (right && bottom) {
    return HTBOTTOMRIGHT;
  }
  if (left) {
    return HTLEFT;
  }
  if (right) {
    return HTRIGHT;
  }
  if (top) {
    return HTTOP;
  }
  if (bottom) {
    return HTBOTTOM;
  }
  return HTNOWHERE;
}

void CSkinDialog::SetCornerDiameters(int topLeft, int topRight, int bottomLeft, int bottomRight) {
  m_cornerTopLeft = topLeft;
  m_cornerTopRight = topRight;
  m_cornerBottomLeft = bottomLeft;
  m_cornerBottomRight = bottomRight;
  // Before the window exists the diameters are only stored; the WM_SIZE handler applies them once
  // the window is sized.
  if (m_hWnd != 0) {
    ApplyRoundedCorners(m_cornerTopLeft, m_cornerTopRight, m_cornerBottomLeft, m_cornerBottomRight,
                        this);
  }
}

void CSkinDialog::SetMinTrackSize(int width, int height) {
  m_minTrackWidth = width;
  m_minTrackHeight = height;
  // A zero or negative side is stored but not applied, both here and in OnInitDialog.
  if (m_hWnd != 0 && width > 0 && height > 0) {
    CWnd::SetMinTrackSize(width, height);
  }
}

void CSkinDialog::SetSwallowKeys(bool space, bool escape, bool enter) {
  m_swallowSpace = space;
  m_swallowEscape = escape;
  m_swallowEnter = enter;
}

bool CSkinDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  // The caption is removed so the skin draws the whole window; SWP_FRAMECHANGED makes the frame be
  // measured again.
  ModifyStyle(WS_CAPTION, 0, SWP_FRAMECHANGED);
  m_resizable = (GetStyle() & WS_THICKFRAME) != 0;
  if (m_minTrackWidth > 0 && m_minTrackHeight > 0) {
    CWnd::SetMinTrackSize(m_minTrackWidth, m_minTrackHeight);
  }
  return true;
}

void CSkinDialog::OnLeftButtonDown(CPoint point) {
  if (m_resizable) {
    CRect client;
    GetClientRect(&client);
    const LRESULT hit = HitTestEdge(point, client.Width(), client.Height());
    if (hit != HTNOWHERE) {
      // The window manager's size loop owns the pointer from here to the release.
      SendMessage(WM_NCLBUTTONDOWN, static_cast<WPARAM>(hit), MAKELPARAM(point.x, point.y));
      return;
    }
  }
  // Posted rather than sent, so the drag starts after the current click has been handled.
  if (m_captionHeight > 0 && point.y <= m_captionHeight) {
    PostMessage(WM_NCLBUTTONDOWN, static_cast<WPARAM>(HTCAPTION), MAKELPARAM(point.x, point.y));
  }
}

void CSkinDialog::PaintBackground(CDC& dc) {
  CRect client;
  GetClientRect(&client);
  CDC memory;
  if (!memory.CreateMemory(client.Width(), client.Height())) {
    return;
  }
  // Areas not covered by a skin item show the background colour; OnAfterDrawSkin lets subclasses
  // draw over the skin before the single copy to the screen.
  memory.FillSolidRect(client, m_backgroundColour);
  DrawSkin(this, memory, 0, 0, client.Width(), client.Height());
  OnAfterDrawSkin(memory);
  dc.BitBlt(0, 0, client.Width(), client.Height(), memory, 0, 0);
}

LRESULT CSkinDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const CPoint point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (message) {
    case WM_LBUTTONDOWN: {
      // The base handler sees the press before any move or size begins.
      const LRESULT result = CDialog::WindowProc(message, wParam, lParam);
      OnLeftButtonDown(point);
      return result;
    }
    case WM_RBUTTONUP:
      // A right click in the drag strip opens the system menu, as on a title bar. It opens from
      // the message queue, after the toolkit has finished with the click.
      if (m_captionHeight > 0 && point.y >= 0 && point.y <= m_captionHeight) {
        CPoint screen = point;
        ClientToScreen(&screen);
        // The dialog's own window handle in wParam marks this as its menu, which the
        // WM_CONTEXTMENU case below checks.
        PostMessage(WM_CONTEXTMENU, m_hWnd, MAKELPARAM(screen.x, screen.y));
        return 0;
      }
      break;
    case WM_CONTEXTMENU:
      if (static_cast<HWND>(wParam) == m_hWnd) {
        TrackSystemMenu({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
      }
      break;
    case WM_LBUTTONDBLCLK:
      // Double-clicking the band toggles maximise, but only for windows with a maximise box.
      if ((GetStyle() & WS_MAXIMIZEBOX) && m_captionHeight > 0 && point.y <= m_captionHeight) {
        ShowWindow(IsZoomed() ? SW_RESTORE : SW_MAXIMIZE);
        return 0;
      }
      break;
    case WM_MOUSEMOVE:
      // The cursor is left alone while the left button is down, so it keeps its shape during a
      // drag.
      if (m_resizable && !(wParam & MK_LBUTTON)) {
        CRect client;
        GetClientRect(&client);
        SetCursor(CursorOfHit(HitTestEdge(point, client.Width(), client.Height())));
        return 0;
      }
      break;
    case WM_SETCURSOR:
      // The pointer's shape over a resizable window follows the edge test of WM_MOUSEMOVE.
      if (m_resizable) {
        return 1;
      }
      break;
    case WM_SIZE: {
      const LRESULT result = CDialog::WindowProc(message, wParam, lParam);
      // Corners are reapplied on every size change since the window shape depends on its size.
      ApplyRoundedCorners(m_cornerTopLeft, m_cornerTopRight, m_cornerBottomLeft,
                          m_cornerBottomRight, this);
      Invalidate();
      return result;
    }
    case WM_ERASEBKGND:
      // wParam holds the context to paint into; returning 1 tells the system the background is
      // done.
      PaintBackground(*reinterpret_cast<CDC*>(wParam));
      return 1;
    default:
      break;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

bool CSkinDialog::PreTranslateMessage(MSG& message) {
  if (message.message == WM_KEYDOWN) {
    // Returning true drops the key before the dialog sees it, so with the defaults Space and
    // Escape do nothing and Enter still works.
    if ((message.wParam == VK_SPACE && m_swallowSpace) ||
        (message.wParam == VK_ESCAPE && m_swallowEscape) ||
        (message.wParam == VK_RETURN && m_swallowEnter) ||
        (message.wParam == VK_F1 && m_suppressHelp)) {
      return true;
    }
  }
  return CDialog::PreTranslateMessage(message);
}
