#pragma once

// The framework's own view of a window: the toolkit widgets and state behind a handle. Only the
// framework's sources include this header.
#include <gtk/gtk.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/menu.h"
#include "framework/wnd.h"

namespace framework {

// Hosted: a toolkit widget that draws and takes input itself (the web view).
enum class WindowKind { Dialog, Button, Static, Edit, Progress, Hosted };

struct WindowRecord {
  HWND handle = 0;
  CWnd* object = nullptr;               // the object the messages go to
  std::unique_ptr<CWnd> defaultObject;  // made for controls created from a template
  WindowKind kind = WindowKind::Dialog;
  int id = 0;
  uint32_t style = 0;
  std::string text;
  HWND parent = 0;
  HWND owner = 0;                  // top-level windows: the window it stays above
  std::vector<HWND> children;      // in creation (tab) order
  GtkWidget* outer = nullptr;      // what is placed or shown: the GtkWindow of a top level
  GtkWidget* surface = nullptr;    // what draws and gets the pointer
  GtkWidget* container = nullptr;  // where children go (dialogs)
  CRect rect;                      // top level: screen; child: parent's client pixels
  bool visible = false;
  bool enabled = true;
  bool minimised = false;
  bool maximised = false;
  CRect restoreRect;
  std::map<UINT_PTR, guint> timers;
  bool trackLeave = false;
  CursorKind cursor = CursorKind::Arrow;
  std::optional<CRgn> region;
  std::unique_ptr<CMenu> systemMenu;  // made on first use
  // Button state.
  int check = 0;
  bool pushed = false;
  bool spacePressed = false;
  // Progress state.
  int lower = 0;
  int upper = 100;
  int position = 0;
};

struct WindowTable {
  static WindowRecord* Find(HWND window);
  // Creates the widgets and the handle; the record's object is set by the caller.
  static WindowRecord* Create(WindowKind kind, const std::string& text, uint32_t style,
                              const CRect& rect, WindowRecord* parent, int id,
                              GtkWidget* hostedWidget = nullptr);
  static void Destroy(HWND window);
  static void Bind(WindowRecord& record, CWnd* object) {
    record.object = object;
    object->m_hWnd = record.handle;
  }
};

WindowKind KindOfClass(std::string_view className);
std::unique_ptr<CWnd> MakeDefaultObject(WindowKind kind);

// The press that started the current pointer gesture, for window-manager moves and resizes.
struct PressInfo {
  int button = 0;
  int rootX = 0;
  int rootY = 0;
  guint32 time = 0;
};
PressInfo& LastPress();

// The virtual key of a toolkit key value; 0 for keys the framework does not name.
UINT VirtualKey(guint keyval);

// Makes the calling thread the user-interface thread (threads.h).
void MarkUiThread();
// The handle of the window that owns the widget, or of its nearest ancestor that has one.
HWND HandleOfWidget(GtkWidget* widget);
// Keeps a top-level window's minimised state in step with what the window manager does to it.
void TrackWindowManagerState(GtkWidget* outer);

}  // namespace framework
