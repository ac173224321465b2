#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "framework/image.h"
#include "framework/region.h"
#include "framework/win_types.h"

namespace framework {

class CDC;
class CMenu;

struct MSG {
  HWND hwnd = 0;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

// What an owner-drawn control gets to draw itself (WM_DRAWITEM, reflected to DrawItem).
struct DRAWITEMSTRUCT {
  UINT CtlID = 0;
  UINT itemState = 0;  // ODS_ bits
  HWND hwndItem = 0;
  CDC* pDC = nullptr;
  CRect rcItem;
};

enum class CursorKind { Arrow, SizeNWSE, SizeNESW, SizeWE, SizeNS, Hand };

// The window classes the framework draws.
inline constexpr const char* kClassDialog = "#32770";
inline constexpr const char* kClassButton = "Button";
inline constexpr const char* kClassStatic = "Static";
inline constexpr const char* kClassEdit = "Edit";
inline constexpr const char* kClassProgress = "msctls_progress32";
inline constexpr const char* kClassWebView = "Internet Explorer_Server";

// A window (our CWnd). The window itself (its handle, toolkit widget, style, text, timers) lives
// in the framework's window table; a CWnd object is bound to it, and a control created from a
// dialog template can be rebound to a member object by SubclassDlgItem, as the Windows
// framework does. Every call belongs to the user-interface thread; other threads use
// platform::SendMessage / PostMessage on the handle.
//
// Messages are dispatched by number through the virtual WindowProc: a window class overrides it,
// handles the numbers it cares about and passes the rest to its base class. WM_ERASEBKGND and
// WM_PAINT carry the CDC to draw on in wParam.
class CWnd {
 public:
  CWnd();
  virtual ~CWnd();
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  HWND m_hWnd = 0;
  HWND GetSafeHwnd() const { return m_hWnd; }
  static CWnd* FromHandle(HWND window);

  // A child control of one of the classes above, position in the parent's client pixels.
  bool CreateControl(const char* className, const std::string& text, uint32_t style,
                     const CRect& rect, CWnd* parent, int id);
  // Binds this object to the control with that id (DDX_Control).
  bool SubclassDlgItem(int id, CWnd* parent);
  bool SubclassWindow(HWND window);
  virtual void PreSubclassWindow() {}
  bool DestroyWindow();

  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  bool PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // The window class's own behaviour for a message.
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // Keyboard messages pass through this on the focus window and its parents before dialog
  // processing; true eats the message.
  virtual bool PreTranslateMessage(MSG& message);
  // WM_COMMAND; true when handled.
  virtual bool OnCommand(WPARAM wParam, LPARAM lParam);
  // Owner-drawn controls draw here.
  virtual void DrawItem(DRAWITEMSTRUCT& item);

  CWnd* GetParent() const;
  // The window a top-level window stays above (a modal dialog's owner); null for none.
  CWnd* GetOwner() const;
  CWnd* GetTopLevelParent() const;
  CWnd* GetDlgItem(int id) const;
  int GetDlgCtrlID() const;
  // The next (or previous) control of the same group, wrapping within the group.
  CWnd* GetNextDlgGroupItem(const CWnd* control, bool previous = false) const;
  std::string GetClassName() const;

  void SetWindowText(const std::string& text);
  std::string GetWindowText() const;

  bool SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);
  void MoveWindow(int x, int y, int width, int height, bool repaint = true);
  void GetClientRect(CRect* rect) const;
  // Screen coordinates.
  void GetWindowRect(CRect* rect) const;
  void ScreenToClient(CPoint* point) const;
  void ScreenToClient(CRect* rect) const;
  void ClientToScreen(CPoint* point) const;
  void ClientToScreen(CRect* rect) const;

  bool ShowWindow(int command);
  bool IsWindowVisible() const;
  bool IsIconic() const;
  bool IsZoomed() const;
  bool EnableWindow(bool enable = true);
  bool IsWindowEnabled() const;
  uint32_t GetStyle() const;
  bool ModifyStyle(uint32_t remove, uint32_t add, UINT flags = 0);
  void SetForegroundWindow();
  // The window's system menu, which a borderless window shows itself: restore, minimise and
  // maximise as its style allows, and close. Items a program appends reach the window as
  // WM_SYSCOMMAND. revert puts the standard items back.
  CMenu* GetSystemMenu(bool revert = false);
  // Shows the system menu of the window's top-level window at the screen point.
  void TrackSystemMenu(CPoint screen);
  // The icon resource shown for a top-level window (the taskbar, the window list).
  void SetIcon(int iconResourceId);
  // The smallest size the user can drag the window to; 0, 0 for none.
  void SetMinTrackSize(int width, int height);

  void Invalidate(bool erase = true);
  void InvalidateRect(const CRect* rect, bool erase = true);
  // Paints the window and its children through their paint messages into a bitmap of the
  // client size, the pixels a person would see.
  Image PrintClient();
  // Paints only the window's background (WM_ERASEBKGND) into the context, client coordinates.
  void PrintBackground(CDC& dc);

  UINT_PTR SetTimer(UINT_PTR id, UINT elapse);
  bool KillTimer(UINT_PTR id);

  // The window's shape, in window coordinates; null removes it.
  void SetWindowRgn(const CRgn* region, bool redraw);
  bool GetWindowRgn(CRgn& region) const;

  CWnd* SetCapture();
  static CWnd* GetCapture();
  static bool ReleaseCapture();
  CWnd* SetFocus();
  static CWnd* GetFocus();
  // Asks for one WM_MOUSELEAVE when the pointer leaves (TrackMouseEvent); Cancel withdraws it.
  void TrackMouseLeave();
  void CancelMouseLeave();
  // The cursor shown over the window, set while handling WM_SETCURSOR.
  void SetCursor(CursorKind cursor);
  CursorKind GetCursor() const;
  static CPoint GetCursorPos();

 private:
  friend struct WindowTable;
  void Attach(HWND window);
};

// RegisterWindowMessage: the same number for the same name, process-wide.
UINT RegisterWindowMessage(std::string_view name);

// The state of VK_SHIFT, VK_CONTROL or VK_MENU at the key event being handled: negative while
// down, as GetKeyState answers.
short GetKeyState(int virtualKey);

// Starts the toolkit on the calling thread, which becomes the user-interface thread, and lets
// the GLib main loop drain the window-message queue. False when there is no display.
bool InitFramework();
// Runs the main loop until the condition holds or the time is up; true when it held.
bool PumpUntil(const std::function<bool()>& condition, int timeoutMilliseconds);
// Handles everything pending, then waits a little for late events (window-system round trips).
void PumpFor(int milliseconds);

}  // namespace framework
