/*
 * Implements the parts of the standard control wrappers that live outside their header, and picks
 * the wrapper object for each kind of window.
 */
#include "framework/controls.h"

#include "framework/window_table.h"

namespace framework {

void CButton::SetButtonStyle(UINT style, bool redraw) {
  // Only the BS_TYPEMASK bits are replaced; all other style bits stay as they were.
  ModifyStyle(BS_TYPEMASK, style & BS_TYPEMASK);
  if (redraw) {
    Invalidate();
  }
}

std::unique_ptr<CWnd> MakeDefaultObject(WindowKind kind) {
  switch (kind) {
    case WindowKind::Button:
      return std::make_unique<CButton>();
    case WindowKind::Static:
      return std::make_unique<CStatic>();
    case WindowKind::Edit:
      return std::make_unique<CEdit>();
    case WindowKind::Progress:
      return std::make_unique<CProgressCtrl>();
    // Dialog, Hosted and any other kind get a plain CWnd.
    case WindowKind::Dialog:
    case WindowKind::Hosted:
      break;
  }
  return std::make_unique<CWnd>();
}

}  // namespace framework
