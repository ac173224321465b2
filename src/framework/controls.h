#pragma once

#include "framework/wnd.h"

namespace framework {

// The standard controls: thin wrappers that talk to their window by message, so that a
// subclass (a skinned button, a painted progress bar) sees every call.
class CButton : public CWnd {
 public:
  int GetCheck() { return static_cast<int>(SendMessage(BM_GETCHECK)); }
  void SetCheck(int check) { SendMessage(BM_SETCHECK, static_cast<WPARAM>(check)); }
  UINT GetState() { return static_cast<UINT>(SendMessage(BM_GETSTATE)); }
  void SetState(bool pushed) { SendMessage(BM_SETSTATE, pushed ? 1 : 0); }
  UINT GetButtonStyle() const { return GetStyle() & 0xFFFF; }
  void SetButtonStyle(UINT style, bool redraw = true);
};

class CStatic : public CWnd {};

class CEdit : public CWnd {};

class CProgressCtrl : public CWnd {
 public:
  void SetRange(int lower, int upper) { SendMessage(PBM_SETRANGE, 0, MAKELPARAM(lower, upper)); }
  int SetPos(int position) {
    return static_cast<int>(SendMessage(PBM_SETPOS, static_cast<WPARAM>(position)));
  }
  int GetPos() { return static_cast<int>(SendMessage(PBM_GETPOS)); }
};

}  // namespace framework
