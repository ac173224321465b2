/*
 * Implements CWnd and the window table on GTK. Each window is a WindowRecord keyed by a handle
 * from platform::CreateMessageWindow, whose procedure forwards every message to the record's bound
 * CWnd. WindowTable::Create builds the widgets and connects signals whose handlers turn pointer,
 * key, draw, configure and close events into messages sent synchronously. File-level state shared
 * by all windows holds the capture and focus handles and the current key event's modifiers.
 * Messages from other threads are drained from the GLib main loop once InitFramework sets the wake
 * callback.
 */
#include "framework/wnd.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <unordered_map>

#include "framework/dc.h"
#include "framework/icons.h"
#include "framework/resource_access.h"
#include "framework/text_encoding.h"
#include "framework/threads.h"
#include "framework/window_table.h"
#include "platform/window_messages.h"

namespace framework {
namespace {

// Allocated once and never freed, so Find keeps working while other static objects are destroyed;
// each record is owned by its map entry.
std::unordered_map<HWND, std::unique_ptr<WindowRecord>>& Table() {
  static auto* table = new std::unordered_map<HWND, std::unique_ptr<WindowRecord>>();
  return *table;
}

// Handle passed to SetCapture, 0 for none. In this file it only stops OnMotion's WM_SETCURSOR, and
// it is cleared when that window is disabled or destroyed.
HWND g_capture = 0;
// Framework focus window. It changes only through ChangeFocus and is cleared when that window is
// destroyed.
HWND g_focus = 0;
// GetKeyState reads these bits, so outside a key handler it reports the modifiers of the last key
// event.
guint g_keyState = 0;  // modifier bits of the key event being handled
// True while a DrainMessages idle source is pending. It keeps the wake callback, which may run on
// another thread, from adding a second source.
std::atomic<bool> g_drainScheduled{false};

// Messages from other threads are handled below the toolkit's redraw priority and a slice at a
// time, so that a worker reporting every block of a fast download cannot stop the painting.
constexpr int kDrainPriority = GDK_PRIORITY_REDRAW + 10;
// At most this many queued messages are handled per idle turn before control returns to the main
// loop.
constexpr std::size_t kDrainSlice = 32;

// Object-data key tying a widget to its handle; Destroy resets it to null, so signals arriving
// later find no window.
const char* const kHandleKey = "vestra-window";

// Returns 0 for a widget never given a handle. The handle may name a window already removed, so
// callers still check it with Find.
HWND HandleOf(GtkWidget* widget) {
  return static_cast<HWND>(GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(widget), kHandleKey)));
}

// Synchronous: the window procedure's result comes back before the signal handler goes on.
LRESULT Deliver(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  return platform::SendMessage(window, message, wParam, lParam);
}

// Only buttons 1 and 3 are reported. GDK's state is the one from before this event.
WPARAM MouseKeys(guint state) {
  WPARAM keys = 0;
  if (state & GDK_BUTTON1_MASK) {
    keys |= MK_LBUTTON;
  }
  if (state & GDK_BUTTON3_MASK) {
    keys |= MK_RBUTTON;
  }
  return keys;
}

// Truncates toolkit coordinates to int and packs 16 bits of each, so a pointer at x = -3.7 arrives
// as -3 through GET_X_LPARAM.
LPARAM PointParam(double x, double y) {
  return MAKELPARAM(static_cast<int>(x), static_cast<int>(y));
}

// Moves the framework's focus window, telling the old and the new one; grabToolkit also moves
// the toolkit's keyboard focus (not needed when the toolkit reported the move itself).
void ChangeFocus(HWND target, bool grabToolkit) {
  const HWND previous = g_focus;
  WindowRecord* record = WindowTable::Find(target);
  // Unknown targets and a repeat of the current focus send nothing. WM_KILLFOCUS goes to the old
  // window only if it still exists, with the new handle as wParam.
  if (!record || previous == target) {
    return;
  }
  if (WindowTable::Find(previous)) {
    Deliver(previous, WM_KILLFOCUS, target);
  }
  // g_focus changes before WM_SETFOCUS, so GetFocus inside that handler already returns the new
  // window, and wParam carries the old one.
  g_focus = target;
  // Surfaces that cannot take focus, such as statics, get the framework focus without moving the
  // toolkit's.
  if (grabToolkit && gtk_widget_get_can_focus(record->surface)) {
    gtk_widget_grab_focus(record->surface);
  }
  Deliver(target, WM_SETFOCUS, previous);
}

// The toolkit moved its keyboard focus (a click into an edit box, its own key navigation): the
// framework's focus window follows, so keys go where the user sees the caret.
void OnToolkitFocus(GtkWindow*, GtkWidget* widget, gpointer) {
  // A null widget means the toolkit dropped its focus; the framework focus then stays where it
  // was.
  if (widget) {
    ChangeFocus(HandleOfWidget(widget), false);
  }
}

gboolean OnButtonPress(GtkWidget* widget, GdkEventButton* event, gpointer) {
  const HWND window = HandleOf(widget);
  WindowRecord* record = WindowTable::Find(window);
  // Disabled windows and triple presses are swallowed without a message; TRUE stops the toolkit
  // from handling the press further.
  if (!record || !record->enabled || event->type == GDK_3BUTTON_PRESS) {
    return TRUE;
  }
  // Saved before any message is sent, so a handler of the message that follows already finds this
  // press in LastPress.
  LastPress() = {static_cast<int>(event->button), static_cast<int>(event->x_root),
                 static_cast<int>(event->y_root), event->time};
  // GDK sends a plain press before each double press, so a double click reads as WM_LBUTTONDOWN
  // and then WM_LBUTTONDBLCLK. A right double press sends nothing, and other buttons are ignored.
  const bool doubleClick = event->type == GDK_2BUTTON_PRESS;
  UINT message = 0;
  if (event->button == 1) {
    message = doubleClick ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN;
  } else if (event->button == 3 && !doubleClick) {
    message = WM_RBUTTONDOWN;
  }
  if (message != 0) {
    // The state predates this press, so MK_LBUTTON is added by hand for button 1.
    Deliver(window, message, MouseKeys(event->state) | (event->button == 1 ? MK_LBUTTON : 0),
            PointParam(event->x, event->y));
  }
  return TRUE;
}

gboolean OnButtonRelease(GtkWidget* widget, GdkEventButton* event, gpointer) {
  const HWND window = HandleOf(widget);
  WindowRecord* record = WindowTable::Find(window);
  // Unlike presses, releases are delivered to disabled windows too.
  if (!record) {
    return TRUE;
  }
  const UINT message =
      event->button == 1 ? WM_LBUTTONUP : (event->button == 3 ? WM_RBUTTONUP : WM_NULL);
  if (message != WM_NULL) {
    // The state from before the release still holds button 1, so MK_LBUTTON is cleared to report
    // only the buttons left down.
    Deliver(window, message, MouseKeys(event->state) & ~MK_LBUTTON, PointParam(event->x, event->y));
  }
  return TRUE;
}

gboolean OnMotion(GtkWidget* widget, GdkEventMotion* event, gpointer) {
  const HWND window = HandleOf(widget);
  WindowRecord* record = WindowTable::Find(window);
  if (!record || !record->enabled) {
    return TRUE;
  }
  // WM_SETCURSOR carries the window in wParam and HTCLIENT with WM_MOUSEMOVE in lParam. It is
  // skipped while any window holds the capture.
  if (g_capture == 0) {
    Deliver(window, WM_SETCURSOR, window, MAKELPARAM(static_cast<int>(HTCLIENT), WM_MOUSEMOVE));
  }
  Deliver(window, WM_MOUSEMOVE, MouseKeys(event->state), PointParam(event->x, event->y));
  return TRUE;
}

gboolean OnLeave(GtkWidget* widget, GdkEventCrossing* event, gpointer) {
  // Moving into a child window of this one is not a leave.
  if (event->detail == GDK_NOTIFY_INFERIOR) {
    return FALSE;
  }
  const HWND window = HandleOf(widget);
  WindowRecord* record = WindowTable::Find(window);
  // One-shot: the flag is cleared before WM_MOUSELEAVE, so the handler can arm it again with
  // TrackMouseLeave.
  if (record && record->trackLeave) {
    record->trackLeave = false;
    Deliver(window, WM_MOUSELEAVE);
  }
  return FALSE;
}

gboolean OnDraw(GtkWidget* widget, cairo_t* cr, gpointer) {
  const HWND window = HandleOf(widget);
  if (!WindowTable::Find(window)) {
    return FALSE;
  }
  double x1 = 0;
  double y1 = 0;
  double x2 = 0;
  double y2 = 0;
  // The clip extents are the area the toolkit wants redrawn. They become the DC's bounds, with
  // right and bottom exclusive.
  cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
  CDC dc;
  dc.AttachNative(
      cr, {static_cast<int>(x1), static_cast<int>(y1), static_cast<int>(x2), static_cast<int>(y2)});
  Deliver(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(&dc));
  Deliver(window, WM_PAINT, reinterpret_cast<WPARAM>(&dc));
  return FALSE;
}

// The window that gets the keys of a top-level window: the one holding the toolkit's keyboard
// focus there, else the framework's focus window when it lies inside, else the window itself.
HWND KeyTarget(WindowRecord& top) {
  // The toolkit is asked first. When its focus widget belongs to another window, ChangeFocus moves
  // g_focus and sends the focus messages before the key is routed.
  GtkWidget* focusWidget = gtk_window_get_focus(GTK_WINDOW(top.outer));
  const HWND focused = focusWidget ? HandleOfWidget(focusWidget) : 0;
  if (focused != 0 && focused != top.handle) {
    ChangeFocus(focused, false);
    return focused;
  }
  // A focus window inside another top-level window is ignored, and the key goes to this window
  // itself.
  CWnd* focus = CWnd::FromHandle(g_focus);
  return focus && focus->GetTopLevelParent() == top.object ? g_focus : top.handle;
}

// Keyboard input goes to the focus window after its parents' PreTranslateMessage and the
// dialog's own key handling had their say. A key nobody took goes on to the toolkit widget that
// has the focus, so an edit box (or a web page) does its own typing.
gboolean OnKey(GtkWidget* widget, GdkEventKey* event, gpointer) {
  WindowRecord* topRecord = WindowTable::Find(HandleOf(widget));
  if (!topRecord) {
    return FALSE;
  }
  // Recorded before any filtering, so GetKeyState answers for this event even for keys the
  // framework does not name.
  g_keyState = event->state;
  const HWND target = KeyTarget(*topRecord);
  const UINT key = VirtualKey(event->keyval);
  // Unnamed keys, punctuation among them, send no framework message and go straight to the
  // toolkit.
  if (key == 0) {
    return FALSE;
  }
  const bool press = event->type == GDK_KEY_PRESS;
  const bool alt = (event->state & GDK_MOD1_MASK) != 0;
  // Alt held turns the pair into WM_SYSKEYDOWN and WM_SYSKEYUP. The virtual key goes in wParam,
  // and lParam stays 0.
  MSG message{target, alt ? (press ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (press ? WM_KEYDOWN : WM_KEYUP),
              key, 0};
  // PreTranslateMessage runs on the target and then on each parent up to the top, and the first
  // that returns true consumes the key. A window destroyed by a handler ends the walk, and the key
  // is consumed.
  for (HWND walk = target; walk != 0;) {
    WindowRecord* record = WindowTable::Find(walk);
    if (!record) {
      return TRUE;
    }
    if (record->object && record->object->PreTranslateMessage(message)) {
      return TRUE;
    }
    walk = record->parent;
  }
  // A filter may have destroyed the target; then nothing is delivered and the toolkit does not get
  // the key.
  if (!WindowTable::Find(target)) {
    return TRUE;
  }
  Deliver(message.hwnd, message.message, message.wParam, message.lParam);
  const WindowRecord* targetRecord = WindowTable::Find(target);
  return targetRecord && (targetRecord->kind == WindowKind::Edit ||
                          targetRecord->kind == WindowKind::Hosted)
             ? FALSE
             : TRUE;
}

gboolean OnDelete(GtkWidget* widget, GdkEvent*, gpointer) {
  // Returning TRUE keeps the toolkit from destroying the window, so the WM_CLOSE handler decides
  // what happens.
  Deliver(HandleOf(widget), WM_CLOSE);
  return TRUE;
}

gboolean OnConfigure(GtkWidget* widget, GdkEventConfigure* event, gpointer) {
  WindowRecord* record = WindowTable::Find(HandleOf(widget));
  if (!record) {
    return FALSE;
  }
  // The record always takes the new geometry, but WM_SIZE goes out only on a size change. A 300 by
  // 200 window moved from (0, 0) to (40, 40) updates rect and sends nothing.
  const bool resized =
      record->rect.Width() != event->width || record->rect.Height() != event->height;
  record->rect = {event->x, event->y, event->x + event->width, event->y + event->height};
  if (resized) {
    Deliver(record->handle, WM_SIZE, 0, MAKELPARAM(event->width, event->height));
  }
  return FALSE;
}

void ConnectPointer(GtkWidget* widget) {
  // The events must be selected on the widget, or these signals would not fire on a drawing area
  // or layout.
  gtk_widget_add_events(widget, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                    GDK_POINTER_MOTION_MASK | GDK_LEAVE_NOTIFY_MASK |
                                    GDK_ENTER_NOTIFY_MASK);
  g_signal_connect(widget, "button-press-event", G_CALLBACK(OnButtonPress), nullptr);
  g_signal_connect(widget, "button-release-event", G_CALLBACK(OnButtonRelease), nullptr);
  g_signal_connect(widget, "motion-notify-event", G_CALLBACK(OnMotion), nullptr);
  g_signal_connect(widget, "leave-notify-event", G_CALLBACK(OnLeave), nullptr);
}

// Heap data for one timer source. The source's destroy notify deletes it, whether OnTimer ends the
// source or KillTimer removes it.
struct TimerData {
  HWND window;
  UINT_PTR id;
};

gboolean OnTimer(gpointer data) {
  const auto* timer = static_cast<TimerData*>(data);
  // A timer whose window is gone stops itself.
  if (!WindowTable::Find(timer->window)) {
    return G_SOURCE_REMOVE;
  }
  Deliver(timer->window, WM_TIMER, timer->id);
  return G_SOURCE_CONTINUE;
}

gboolean DrainMessages(gpointer) {
  // Cleared first, so a wake-up that arrives while this drain runs schedules a new source instead
  // of being lost.
  g_drainScheduled = false;
  bool more = false;
  // A quit message stops a drain with messages still behind it; those are handled on a later
  // turn of the loop like the rest of a slice's leftovers.
  const bool quit = !platform::DrainThreadMessages(nullptr, kDrainSlice, &more);
  // Drained empty with no quit: this source ends, and the next wake-up adds a fresh one.
  if (!quit && !more) {
    return G_SOURCE_REMOVE;
  }
  // Keep this source unless a wake-up scheduled another one meanwhile.
  return g_drainScheduled.exchange(true) ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
}

// Maps cursor kinds to the names gdk_cursor_new_from_name takes. Arrow, and any kind without a
// case, gives the default cursor.
const char* CursorName(CursorKind cursor) {
  switch (cursor) {
    case CursorKind::SizeNWSE:
      return "nwse-resize";
    case CursorKind::SizeNESW:
      return "nesw-resize";
    case CursorKind::SizeWE:
      return "ew-resize";
    case CursorKind::SizeNS:
      return "ns-resize";
    case CursorKind::Hand:
      return "pointer";
    case CursorKind::Arrow:
      break;
  }
  return "default";
}

// Sums the offsets up the parent chain. A top-level rect holds screen coordinates and a child's
// holds its parent's client coordinates, so a child at (10, 20) in a dialog at (100, 50) starts at
// (110, 70). A null record gives (0, 0).
CPoint ScreenOrigin(const WindowRecord* record) {
  CPoint origin;
  while (record) {
    origin.x += record->rect.left;
    origin.y += record->rect.top;
    record = WindowTable::Find(record->parent);
  }
  return origin;
}

// Both the drawn and the input shape follow the region, so the pointer passes through the cut-out
// parts. No region restores the full rectangle.
void ApplyShape(WindowRecord& record) {
  if (!record.outer) {
    return;
  }
  auto* region =
      record.region ? static_cast<cairo_region_t*>(record.region->NativeRegion()) : nullptr;
  gtk_widget_shape_combine_region(record.outer, region);
  gtk_widget_input_shape_combine_region(record.outer, region);
}

// The icon resource as the toolkit's image; null when missing.
GdkPixbuf* IconPixbuf(int id) {
  // A missing or zero-length resource gives null.
  const std::span<const uint8_t> bytes = FindResourceBytes("ICON", id);
  if (bytes.empty()) {
    return nullptr;
  }
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  GdkPixbuf* pixbuf = nullptr;
  // The loader owns the pixbuf it built, so an extra reference is taken before the loader is
  // released; the caller must unref the result.
  if (gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr)) {
    pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    g_object_ref(pixbuf);
  } else {
    gdk_pixbuf_loader_close(loader, nullptr);
  }
  g_object_unref(loader);
  return pixbuf;
}

}  // namespace

// Returns 0 for keys that have no case here and are neither a letter nor a digit.
UINT VirtualKey(guint keyval) {
  switch (keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
      return VK_RETURN;
    case GDK_KEY_Escape:
      return VK_ESCAPE;
    case GDK_KEY_space:
      return VK_SPACE;
    case GDK_KEY_Tab:
    // Shift+Tab arrives as ISO_Left_Tab and still maps to VK_TAB; the shift shows through
    // GetKeyState.
    case GDK_KEY_ISO_Left_Tab:
      return VK_TAB;
    case GDK_KEY_BackSpace:
      return VK_BACK;
    case GDK_KEY_Delete:
      return VK_DELETE;
    case GDK_KEY_Left:
      return VK_LEFT;
    case GDK_KEY_Right:
      return VK_RIGHT;
    case GDK_KEY_Up:
      return VK_UP;
    case GDK_KEY_Down:
      return VK_DOWN;
    case GDK_KEY_Home:
      return VK_HOME;
    case GDK_KEY_End:
      return VK_END;
    case GDK_KEY_F1:
    case GDK_KEY_F2:
    case GDK_KEY_F3:
    case GDK_KEY_F4:
    case GDK_KEY_F5:
    case GDK_KEY_F6:
    case GDK_KEY_F7:
    case GDK_KEY_F8:
    case GDK_KEY_F9:
    case GDK_KEY_F10:
    case GDK_KEY_F11:
    case GDK_KEY_F12:
      // GDK's F1 to F12 values are consecutive, as are the virtual keys from VK_F1: F5 gives 0x70
      // + 4, which is VK_F5.
      return VK_F1 + (keyval - GDK_KEY_F1);
    default:
      break;
  }
  // Letters are folded to upper case first, so 'a' and 'A' both give 0x41; digits and capitals are
  // returned as their character codes.
  const guint32 ch = gdk_keyval_to_unicode(gdk_keyval_to_upper(keyval));
  return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') ? ch : 0;
}

// The menu belongs to the top-level window, whichever window asks. It is built on first use and
// rebuilt when revert is true.
CMenu* CWnd::GetSystemMenu(bool revert) {
  CWnd* top = GetTopLevelParent();
  WindowRecord* record = top ? WindowTable::Find(top->m_hWnd) : nullptr;
  if (!record) {
    return nullptr;
  }
  if (!record->systemMenu || revert) {
    auto menu = std::make_unique<CMenu>();
    menu->CreatePopupMenu();
    menu->SetCommandMessage(WM_SYSCOMMAND);
    // Items follow the style at build time: restore and maximise only with WS_MAXIMIZEBOX,
    // minimise only with WS_MINIMIZEBOX, and close always. A later style change shows only after a
    // revert.
    if (record->style & WS_MAXIMIZEBOX) {
      menu->AppendMenu(MF_STRING, SC_RESTORE, "还原(&R)");
    }
    if (record->style & WS_MINIMIZEBOX) {
      menu->AppendMenu(MF_STRING, SC_MINIMIZE, "最小化(&N)");
    }
    if (record->style & WS_MAXIMIZEBOX) {
      menu->AppendMenu(MF_STRING, SC_MAXIMIZE, "最大化(&X)");
    }
    menu->AppendMenu(MF_SEPARATOR);
    menu->AppendMenu(MF_STRING, SC_CLOSE, "关闭(&C)");
    record->systemMenu = std::move(menu);
  }
  return record->systemMenu.get();
}

void CWnd::TrackSystemMenu(CPoint screen) {
  CWnd* top = GetTopLevelParent();
  // Nothing is shown without a top-level window; that window owns the popup.
  if (CMenu* menu = top ? top->GetSystemMenu() : nullptr) {
    menu->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, top);
  }
}

void CWnd::SetIcon(int iconResourceId) {
  WindowRecord* record = WindowTable::Find(m_hWnd);
  // Only top-level windows have a GtkWindow to carry an icon; for every child, outer equals
  // surface.
  if (!record || record->outer == record->surface) {
    return;
  }
  GdkPixbuf* icon = IconPixbuf(iconResourceId);
  // A missing resource passes null, which removes this window's own icon so the default set in
  // InitFramework shows.
  gtk_window_set_icon(GTK_WINDOW(record->outer), icon);
  if (icon) {
    g_object_unref(icon);
  }
}

PressInfo& LastPress() {
  static PressInfo press;
  return press;
}

HWND HandleOfWidget(GtkWidget* widget) {
  // Climbs the widget parents, skipping handles no longer in the table, so an inner widget of a
  // control maps to the control's window.
  for (; widget; widget = gtk_widget_get_parent(widget)) {
    if (const HWND handle = HandleOf(widget); handle != 0 && WindowTable::Find(handle)) {
      return handle;
    }
  }
  return 0;
}

// Any other class name gives Dialog.
WindowKind KindOfClass(std::string_view className) {
  if (className == kClassButton) {
    return WindowKind::Button;
  }
  if (className == kClassStatic) {
    return WindowKind::Static;
  }
  if (className == kClassEdit) {
    return WindowKind::Edit;
  }
  if (className == kClassProgress) {
    return WindowKind::Progress;
  }
  return WindowKind::Dialog;
}

WindowRecord* WindowTable::Find(HWND window) {
  auto found = Table().find(window);
  return found == Table().end() ? nullptr : found->second.get();
}

WindowRecord* WindowTable::Create(WindowKind kind, const std::string& text, uint32_t style,
                                  const CRect& rect, WindowRecord* parent, int id,
                                  GtkWidget* hostedWidget) {
  AssertUiThread("creating a window");
  // A Hosted window needs a widget, and no other kind may take one; a mismatch creates nothing.
  if ((kind == WindowKind::Hosted) != (hostedWidget != nullptr)) {
    return nullptr;
  }
  // The procedure looks the record up on each message, so messages sent before Bind, or while no
  // object is bound, return 0.
  const HWND handle = platform::CreateMessageWindow(
      [](platform::WindowHandle window, uint32_t message, platform::WParam wParam,
         platform::LParam lParam) -> platform::LResult {
        WindowRecord* record = Find(window);
        return record && record->object ? record->object->WindowProc(message, wParam, lParam) : 0;
      });
  if (handle == 0) {
    return nullptr;
  }
  auto owned = std::make_unique<WindowRecord>();
  WindowRecord& record = *owned;
  record.handle = handle;
  record.kind = kind;
  record.id = id;
  record.style = style;
  record.text = text;
  record.rect = rect;
  record.enabled = (style & WS_DISABLED) == 0;
  record.parent = parent ? parent->handle : 0;
  // The table owns the record from here, so the address returned at the end stays valid until
  // Destroy.
  Table()[handle] = std::move(owned);

  // Only a dialog without WS_CHILD gets its own GtkWindow. Every other record uses one widget as
  // both outer and surface, and the other methods test outer != surface for a top-level window.
  const bool topLevel = kind == WindowKind::Dialog && !(style & WS_CHILD);
  if (kind == WindowKind::Hosted) {
    record.surface = hostedWidget;
  } else if (kind == WindowKind::Edit) {
    record.surface = gtk_entry_new();
    gtk_entry_set_has_frame(GTK_ENTRY(record.surface), FALSE);
    const std::string utf8 = ToUtf8(text);
    gtk_entry_set_text(GTK_ENTRY(record.surface), utf8.c_str());
  } else if (kind == WindowKind::Dialog) {
    record.surface = gtk_layout_new(nullptr, nullptr);
    record.container = record.surface;
    gtk_widget_set_can_focus(record.surface, TRUE);
    ConnectPointer(record.surface);
  } else {
    record.surface = gtk_drawing_area_new();
    // Static controls let the pointer through to the window below, as on Windows.
    if (kind != WindowKind::Static) {
      gtk_widget_set_can_focus(record.surface, TRUE);
      ConnectPointer(record.surface);
    }
  }
  g_object_set_data(G_OBJECT(record.surface), kHandleKey, GUINT_TO_POINTER(handle));
  if (kind != WindowKind::Edit && kind != WindowKind::Hosted) {
    g_signal_connect(record.surface, "draw", G_CALLBACK(OnDraw), nullptr);
  }
  // A disabled dialog keeps its layout sensitive, since GTK would otherwise grey out every control
  // inside it; its own pointer input is dropped through the enabled flag instead.
  gtk_widget_set_sensitive(record.surface, record.enabled || kind == WindowKind::Dialog);

  if (topLevel) {
    record.outer = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    g_object_set_data(G_OBJECT(record.outer), kHandleKey, GUINT_TO_POINTER(handle));
    // The title is converted to UTF-8 for the toolkit, while record.text keeps the caller's
    // encoding.
    const std::string title = ToUtf8(text);
    gtk_window_set_title(GTK_WINDOW(record.outer), title.c_str());
    platform::SetWindowIdentity(handle, kClassDialog, text);
    gtk_window_set_decorated(GTK_WINDOW(record.outer), (style & WS_CAPTION) == WS_CAPTION);
    gtk_container_add(GTK_CONTAINER(record.outer), record.surface);
    gtk_widget_show(record.surface);
    gtk_widget_add_events(record.outer,
                          GDK_KEY_PRESS_MASK | GDK_KEY_RELEASE_MASK | GDK_STRUCTURE_MASK);
    g_signal_connect(record.outer, "key-press-event", G_CALLBACK(OnKey), nullptr);
    g_signal_connect(record.outer, "key-release-event", G_CALLBACK(OnKey), nullptr);
    g_signal_connect(record.outer, "delete-event", G_CALLBACK(OnDelete), nullptr);
    // Connected after the default handler, so the window's focus widget has already changed when
    // OnToolkitFocus runs.
    g_signal_connect_after(record.outer, "set-focus", G_CALLBACK(OnToolkitFocus), nullptr);
    g_signal_connect(record.outer, "configure-event", G_CALLBACK(OnConfigure), nullptr);
    TrackWindowManagerState(record.outer);
    // Size and position are only requested here. The window is not shown even with WS_VISIBLE, and
    // OnConfigure corrects rect once the window manager has placed it.
    gtk_window_set_default_size(GTK_WINDOW(record.outer), std::max(1, rect.Width()),
                                std::max(1, rect.Height()));
    gtk_window_move(GTK_WINDOW(record.outer), rect.left, rect.top);
    // The framework holds its own reference, which Destroy releases after gtk_widget_destroy.
    g_object_ref_sink(record.outer);
  } else {
    record.outer = record.surface;
    // Sinking the floating reference makes the record own the widget even when there is no
    // container to hold it.
    g_object_ref_sink(record.outer);
    // Children are placed only in a parent with a container, that is a dialog. A control created
    // under a control still gets a record and handle, but no place on screen and no entry in its
    // parent's children list.
    if (parent && parent->container) {
      gtk_widget_set_size_request(record.outer, std::max(1, rect.Width()),
                                  std::max(1, rect.Height()));
      gtk_layout_put(GTK_LAYOUT(parent->container), record.outer, rect.left, rect.top);
      parent->children.push_back(handle);
    }
    // Child visibility follows WS_VISIBLE at creation; top-level windows wait for ShowWindow.
    if (style & WS_VISIBLE) {
      gtk_widget_show(record.outer);
      record.visible = true;
    }
  }
  return &record;
}

void WindowTable::Destroy(HWND window) {
  WindowRecord* record = Find(window);
  if (!record) {
    return;
  }
  // The list is copied because each child's Destroy erases the child from this window's list while
  // the loop runs. Children go first, depth first.
  const std::vector<HWND> children = record->children;
  for (HWND child : children) {
    Destroy(child);
  }
  // A child's WM_DESTROY handler may already have destroyed this window, so the record is looked
  // up again.
  record = Find(window);
  if (!record) {
    return;
  }
  if (record->object) {
    // WM_DESTROY goes straight to the object while the record is still whole, before its timers,
    // capture, focus and handle are cleared.
    record->object->WindowProc(WM_DESTROY, 0, 0);
  }
  for (const auto& [id, source] : record->timers) {
    g_source_remove(source);
  }
  if (g_capture == window) {
    g_capture = 0;
  }
  if (g_focus == window) {
    g_focus = 0;
  }
  if (WindowRecord* parent = Find(record->parent)) {
    std::erase(parent->children, window);
  }
  if (record->object) {
    record->object->m_hWnd = 0;
  }
  // Clearing the widget data makes signals that arrive during teardown map to no window.
  g_object_set_data(G_OBJECT(record->surface), kHandleKey, nullptr);
  if (record->outer != record->surface) {
    g_object_set_data(G_OBJECT(record->outer), kHandleKey, nullptr);
  }
  GtkWidget* outer = record->outer;
  // The entry leaves the table before owned dies at the end of the function. A default object
  // destroyed with it then finds no record in its destructor and starts no second destroy.
  std::unique_ptr<WindowRecord> owned = std::move(Table()[window]);
  Table().erase(window);
  platform::DestroyMessageWindow(window);
  // The widget is destroyed while the record still lives in owned, and the reference taken at
  // creation is dropped after that.
  gtk_widget_destroy(outer);
  g_object_unref(outer);
}

CWnd::CWnd() = default;

CWnd::~CWnd() {
  WindowRecord* record = WindowTable::Find(m_hWnd);
  // Only the object the window's messages go to tears it down; a detached or never-created object
  // does nothing.
  if (!record || record->object != this) {
    return;
  }
  if (record->defaultObject && record->defaultObject.get() != this) {
    // A member object bound to a template control: the control goes on with its own object.
    WindowTable::Bind(*record, record->defaultObject.get());
  } else {
    // Unbinding first means this object, already in its destructor, gets no WM_DESTROY; the window
    // and its children are then destroyed.
    record->object = nullptr;
    WindowTable::Destroy(m_hWnd);
  }
}

// Null for an unknown handle and for a window without a bound object.
CWnd* CWnd::FromHandle(HWND window) {
  WindowRecord* record = WindowTable::Find(window);
  return record ? record->object : nullptr;
}

// Binds without clearing the previous object's handle, unlike SubclassWindow; an unknown handle
// changes nothing.
void CWnd::Attach(HWND window) {
  if (WindowRecord* record = WindowTable::Find(window)) {
    WindowTable::Bind(*record, this);
  }
}

bool CWnd::CreateControl(const char* className, const std::string& text, uint32_t style,
                         const CRect& rect, CWnd* parent, int id) {
  WindowRecord* parentRecord = parent ? WindowTable::Find(parent->m_hWnd) : nullptr;
  // Fails for an object that already has a window, or a parent without a record. WS_CHILD is
  // always added, so even a dialog class created this way is a child.
  if (m_hWnd != 0 || !parentRecord) {
    return false;
  }
  WindowRecord* record =
      WindowTable::Create(KindOfClass(className), text, style | WS_CHILD, rect, parentRecord, id);
  if (!record) {
    return false;
  }
  WindowTable::Bind(*record, this);
  // Runs after binding, when m_hWnd is already valid.
  PreSubclassWindow();
  return true;
}

bool CWnd::SubclassDlgItem(int id, CWnd* parent) {
  // Only direct children of parent are searched, through GetDlgItem.
  CWnd* control = parent ? parent->GetDlgItem(id) : nullptr;
  return control && SubclassWindow(control->m_hWnd);
}

bool CWnd::SubclassWindow(HWND window) {
  WindowRecord* record = WindowTable::Find(window);
  if (!record || m_hWnd != 0) {
    return false;
  }
  // A previous custom object is detached by clearing its handle. A template control's default
  // object keeps its handle and takes the window back when this object is destroyed.
  if (record->object && record->object != record->defaultObject.get()) {
    record->object->m_hWnd = 0;
  }
  WindowTable::Bind(*record, this);
  PreSubclassWindow();
  return true;
}

bool CWnd::DestroyWindow() {
  if (!WindowTable::Find(m_hWnd)) {
    return false;
  }
  // A template control's own object goes with its window, so this object must not be touched
  // afterwards; the destruction clears the handle of whatever object the window had.
  WindowTable::Destroy(m_hWnd);
  return true;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return platform::SendMessage(m_hWnd, message, wParam, lParam);
}

bool CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return platform::PostMessage(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // WM_COMMAND goes to OnCommand first. When OnCommand returns false, and for every other message,
  // DefWindowProc answers.
  if (message == WM_COMMAND && OnCommand(wParam, lParam)) {
    return 0;
  }
  return DefWindowProc(message, wParam, lParam);
}

bool CWnd::PreTranslateMessage(MSG&) { return false; }

bool CWnd::OnCommand(WPARAM, LPARAM) { return false; }

void CWnd::DrawItem(DRAWITEMSTRUCT&) {}

CWnd* CWnd::GetParent() const {
  WindowRecord* record = WindowTable::Find(m_hWnd);
  return record ? FromHandle(record->parent) : nullptr;
}

CWnd* CWnd::GetOwner() const {
  WindowRecord* record = WindowTable::Find(m_hWnd);
  return record ? FromHandle(record->owner) : nullptr;
}

CWnd* CWnd::GetTopLevelParent() const {
  WindowRecord* record = WindowTable::Find(m_hWnd);
  // Climbs while the parent is still in the table, so a window whose parent was removed counts as
  // top level, and a top-level window returns its own object.
  while (record && record->parent != 0 && WindowTable::Find(record->parent)) {
    record = WindowTable::Find(record->parent);
  }
  return record ? record->object : nullptr;
}

CWnd* CWnd::GetDlgItem(int id) const {
  WindowRecord* record = WindowTable::Find(m_hWnd);
  if (!record) {
    return nullptr;
  }
  // Searches direct children in creation order and returns the first with that id; a matching
  // child without an object gives null.
  for (HWND child : record->children) {
    WindowRecord* childRecord = WindowTable::Find(child);
    if (childRecord && childRecord->id == id) {
      return childRecord->object;
    }
  }
  return nullptr;
}

int CWnd::GetDlgCtrlID() const {
  WindowRecord* record = WindowTable::Find(m_hWnd);
  return record ? record->id : 0;
}

CWnd* CWnd::GetNextDlgGroupItem(const CWnd* control, bool previous) const {
  WindowRecord* record = WindowTable::Find(m_hWnd);
  if (!record || !control) {
    return nullptr;
  }
  const std::vector<HWND>& children = record->children;
  auto position = std::find(children.begin(), children.end(), control->m_hWnd);
  // A control that is not a direct child gives null.
  if (position == children.end()) {
    return nullptr;
  }
  // The group runs from a control with WS_GROUP up to (not including) the next one.
  auto styleAt = [&](std::size_t i) {
    WindowRecord* child = WindowTable::Find(children[i]);
    return child ? child->style : 0u;
  };
  std::size_t start = static_cast<std::size_t>(position - children.begin());
  // A control with no WS_GROUP child before it belongs to a group that starts at the first child.
  while (start > 0 && !(styleAt(start) & WS_GROUP)) {
    --start;
  }
  std::size_t end = start + 1;
  while (end < children.size() && !(styleAt(end) & WS_GROUP)) {
    ++end;
  }
  const std::size_t count = end - start;
  const std::size_t index = static_cast<std::size_t>(position - children.begin()) - start;
  // Example: children styled [WS_GROUP, 0, 0, WS_GROUP, 0] with the control at index 2. start
  // falls back to 0, end stops at 3, count is 3 and index is 2. Forward gives (2 + 1) % 3 = 0, the
  // group's first control, and backward gives (2 + 2) % 3 = 1.
  const std::size_t next = previous ? (index + count - 1) % count : (index + 1) % count;
  return FromHandle(children[start + next]);
}

std::string CWnd::GetClassName() const {
  WindowRecord* record = WindowTable::Find(m_hWnd);
  if (!record) {
    return {};
  }
  // A dialog reports kClassDialog whether it is top-level or a child.
  switch (record->kind) {
    case WindowKind::Button:
      return kClassButton;
    case WindowKind::Static:
      return kClassStatic;
    case WindowKind::Edit:
      return kClassEdit;
    case WindowKind::Progress:
      return kClassProgress;
    case WindowKind::Hosted:
      return kClassWebView;
    case WindowKind::Dialog:
      break;
  }
  return kClassDialog;
}

void CWnd::SetWindowText(const std::string& text) {
  WindowRecord* record = WindowTable::Find(m_hWnd);
  if (!record) {
    return;
  }
  record->text = text;
  const std::string utf8 = ToUtf8(text);
  // Only an edit shows the text in a widget, and only a top-level window in a title. Other
  // controls keep it in the record and show it when they repaint.
  if (record->kind == WindowKind::Edit) {
    gtk_entry_set_text(GTK_ENTRY(record->surface), utf8.c_str());
  } else if (record->outer != record->surface) {
    gtk_window_set_title(GTK_WINDOW(record->outer), utf8.c_str());
    platform::SetWindowIdentity(m_hWnd, kClassDialog, text);
  }
  Invalidate();
}

std::string CWnd::GetWindowText() const {
  WindowRecord* record = WindowTable::Find(m_hWnd);
  if (!record) {
    return {};
  }
  // An edit's text is read from the entry each time, so typed text is seen without any
  // notification.
  if (record->kind == WindowKind::Edit) {
    return FromUtf8(gtk_entry_get_text(GTK_ENTRY(record->surface)));
  }
  return record->text;
}

// The insert-after window is ignored, so this call never changes the z-order.
bool CWnd::SetWindowPos(const CWnd*, int x, int y, int cx, int cy, UINT flags) {
  WindowRecord* record = WindowTable::Find(m_hWnd);
  if (!record) {
    return false;
  }
  CRect rect = record->rect;
  if (!(flags & SWP_NOMOVE)) {
    // A move keeps the current size, and sizing then measures from the new left and top, with
    // negative sizes taken as 0. From (10, 10, 110, 60), moving to (20, 30) with SWP_NOSIZE gives
    // (20, 30, 120, 80) and no WM_SIZE.
    rect = {x, y, x + rect.Width(), y + rect.Height()};
  }
  if (!(flags & SWP_NOSIZE)) {
    rect.right = rect.left + std::max(0, cx);
    rect.bottom = rect.top + std::max(0, cy);
  }
  const bool resized =
      rect.Width() != record->rect.Width() || rect.Height() != record->rect.Height();
  record->rect = rect;
  // The record is updated before the widgets, so the configure event this causes usually finds no
  // change. GTK is given at least 1 by 1, while the record keeps a zero size.
  if (record->outer != record->surface) {
    gtk_window_move(GTK_WINDOW(record->outer), rect.left, rect.top);
    gtk_window_resize(GTK_WINDOW(record->outer), std::max(1, rect.Width()),
                      std::max(1, rect.Height()));
  } else if (WindowRecord* parent = WindowTable::Find(record->parent);
             parent && parent->container) {
    gtk_widget_set_size_request(record->outer, std::max(1, rect.Width()),
                                std::max(1, rect.Height()));
    gtk_layout_move(GTK_LAYOUT(parent->container), record->outer, rect.left, rect.top);
  }
  // Re-reads WS_CAPTION into the decoration; this is how ModifyStyle with flags applies a caption
  // change.
  if (flags & SWP_FRAMECHANGED && record->outer != record->surface) {
    gtk_window_set_decorated(GTK_WINDOW(record->outer), (record->style & WS_CAPTION) == WS_CAPTION);
  }
  if (flags & SWP_SHOWWINDOW) {
    ShowWindow(SW_SHOW);
  } else if (flags & SWP_HIDEWINDOW) {
    ShowWindow(SW_HIDE);
  }
  // Sent after the widgets move and after any show or hide, so the handler sees the new state.
  if (resized) {
    SendMessage(WM_SIZE, 0, MAKELPARAM(rect.Width(), rect.Height()));
  }
  return true;
}

void CWnd::MoveWindow(int x, int y, int width, int height, bool repaint) {
  // Always moves and sizes; repaint queues a redraw of the whole window.
  SetWindowPos(nullptr, x, y, width, height, SWP_NOZORDER);
  if (repaint) {
    Invalidate();
  }
}

// The client area is the whole window rectangle with its origin at (0, 0); no frame is subtracted.
void CWnd::GetClientRect(CRect* rect) const {
  WindowRecord* record = WindowTable::Find(m_hWnd);
  *rect = record ? CRect{0, 0, record->rect.Width(), record->rect.Height()} : CRect{};
}

void CWnd::GetWindowRect(CRect* rect) const {
  WindowRecord* record = WindowTable::Find(m_hWnd);
  if (!record) {
    *rect = {};
    return;
  }
  // A screen rectangle from the summed parent offsets; without a record the result is the empty
  // rectangle.
  const CPoint origin = ScreenOrigin(record);
  *rect = {origin.x, origin.y, origin.x + record->rect.Width(), origin.y + record->rect.Height()};
}

// Without a record the origin is (0, 0), so the point is left unchanged.
void CWnd::ScreenToClient(CPoint* point) const {
  const CPoint origin = ScreenOrigin(WindowTable::Find(m_hWnd));
  point->x -= origin.x;
  point->y -= origin.y;
}

void CWnd::ScreenToClient(CRect* rect) const {
  const CPoint origin = ScreenOrigin(WindowTable::Find(m_hWnd));
  rect->OffsetRect(-origin.x, -origin.y);
}

void CWnd::ClientToScreen(CPoint* point) const {
  const CPoint origin = ScreenOrigin(WindowTable::Find(m_hWnd));
  point->x += origin.x;
  point->y += origin.y;
}

void CWnd::ClientToScreen(CRect* rect) const {
  const CPoint origin = ScreenOrigin(WindowTable::Find(m_hWnd));
  rect->OffsetRect(origin.x, origin.y);
}

bool CWnd::ShowWindow(int command) {
  WindowRecord* record = WindowTable::Find(m_hWnd);
  if (!record) {
    return false;
  }
  // The return value is the visibility before the call.
  const bool wasVisible = record->visible;
  const bool topLevel = record->outer != record->surface;
  switch (command) {
    // Hiding keeps the minimised and maximised marks, so a window hidden while minimised still
    // reads as iconic.
    case SW_HIDE:
      gtk_widget_hide(record->outer);
      record->visible = false;
      break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
      // Minimising leaves visible unchanged; a child is only marked, since only a top-level window
      // can be iconified.
      record->minimised = true;
      if (topLevel) {
        gtk_window_iconify(GTK_WINDOW(record->outer));
      }
      break;
    case SW_MAXIMIZE:
      // For a child, or a window that is already maximised, this only shows it, so restoreRect
      // keeps the first normal rectangle.
      if (topLevel && !record->maximised) {
        // Borderless windows cover the monitor's work area themselves; with or without a
        // window manager the result is the same.
        GdkRectangle area{};
        GdkDisplay* display = gtk_widget_get_display(record->outer);
        GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
        // Without a primary monitor, the first monitor is used.
        if (!monitor) {
          monitor = gdk_display_get_monitor(display, 0);
        }
        gdk_monitor_get_workarea(monitor, &area);
        record->restoreRect = record->rect;
        record->maximised = true;
        // Sends WM_SIZE when the work area differs from the current size.
        SetWindowPos(nullptr, area.x, area.y, area.width, area.height, SWP_NOZORDER);
      }
      gtk_widget_show(record->outer);
      record->visible = true;
      break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
      // SW_SHOWNORMAL clears the minimised mark but keeps a maximised window's size; only
      // SW_RESTORE returns to restoreRect.
      if (record->minimised && topLevel) {
        gtk_window_deiconify(GTK_WINDOW(record->outer));
      }
      record->minimised = false;
      if (record->maximised && command == SW_RESTORE) {
        record->maximised = false;
        const CRect normal = record->restoreRect;
        SetWindowPos(nullptr, normal.left, normal.top, normal.Width(), normal.Height(),
                     SWP_NOZORDER);
      }
      gtk_widget_show(record->outer);
      record->visible = true;
      break;
    default:
      // SW_SHOW and every other command only show the window.
      gtk_widget_show(record->outer);
      record->visible = true;
      break;
  }
  return wasVisible;
}

bool CWnd::IsWindowVisible() const {
  WindowRecord* record = WindowTable::Find(m_hWnd);
  return record && record->visible;
}

bool CWnd::IsIconic() const {
  WindowRecord* record = WindowTable::Find(m_hWnd);
  return record && record->minimised;
}

bool CWnd::IsZoomed() const {
  WindowRecord* record = WindowTable::Find(m_hWnd);
  return record && record->maximised;
}

bool CWnd::EnableWindow(bool enable) {
  WindowRecord* record = WindowTable::Find(m_hWnd);
  if (!record) {
    return false;
  }
  // Returns whether the window was disabled before the call; WS_DISABLED in the style is kept in
  // step with the flag.
  const bool wasDisabled = !record->enabled;
  record->enabled = enable;
  if (enable) {
    record->style &= ~WS_DISABLED;
  } else {
    record->style |= WS_DISABLED;
  }
  // A dialog's layout stays sensitive, as in Create, so its controls keep their own state.
  if (record->kind != WindowKind::Dialog) {
    gtk_widget_set_sensitive(record->surface, enable);
  }
  // A disabled window loses the capture.
  if (!enable && g_capture == m_hWnd) {
    g_capture = 0;
  }
  // WM_ENABLE is sent even when the state did not change.
  SendMessage(WM_ENABLE, enable ? 1 : 0);
  Invalidate();
  return wasDisabled;
}

bool CWnd::IsWindowEnabled() const {
  WindowRecord* record = WindowTable::Find(m_hWnd);
  return record && record->enabled;
}

uint32_t CWnd::GetStyle() const {
  WindowRecord* record = WindowTable::Find(m_hWnd);
  // WS_VISIBLE comes from the visibility flag rather than the stored style, so it follows
  // ShowWindow.
  return record ? record->style | (record->visible ? WS_VISIBLE : 0u) : 0u;
}

bool CWnd::ModifyStyle(uint32_t remove, uint32_t add, UINT flags) {
  WindowRecord* record = WindowTable::Find(m_hWnd);
  if (!record) {
    return false;
  }
  const uint32_t before = record->style;
  record->style = (record->style & ~remove) | add;
  // A change of WS_DISABLED goes through EnableWindow, which writes the same bit back, updates the
  // widget and sends WM_ENABLE.
  if ((record->style & WS_DISABLED) != (before & WS_DISABLED)) {
    EnableWindow((record->style & WS_DISABLED) == 0);
  }
  // With flags, SetWindowPos applies them without moving or sizing. Without flags, a top-level
  // window's decoration is updated at once.
  if (flags != 0) {
    SetWindowPos(nullptr, 0, 0, 0, 0, flags | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
  } else if (record->outer != record->surface) {
    gtk_window_set_decorated(GTK_WINDOW(record->outer), (record->style & WS_CAPTION) == WS_CAPTION);
  }
  // True when the style bits differ from before.
  return before != record->style;
}

void CWnd::SetForegroundWindow() {
  WindowRecord* record = WindowTable::Find(m_hWnd);
  // Ignored for children; only a top-level window can be presented.
  if (record && record->outer != record->surface) {
    gtk_window_present(GTK_WINDOW(record->outer));
  }
}

void CWnd::SetMinTrackSize(int width, int height) {
  WindowRecord* record = WindowTable::Find(m_hWnd);
  if (!record || record->outer == record->surface) {
    return;
  }
  GdkGeometry hints{};
  hints.min_width = std::max(1, width);
  hints.min_height = std::max(1, height);
  // A zero or negative width or height drops the minimum-size hint altogether; otherwise both
  // minimums apply.
  gtk_window_set_geometry_hints(
      GTK_WINDOW(record->outer), nullptr, &hints,
      width > 0 && height > 0 ? GDK_HINT_MIN_SIZE : static_cast<GdkWindowHints>(0));
}

void CWnd::Invalidate(bool erase) { InvalidateRect(nullptr, erase); }

void CWnd::InvalidateRect(const CRect* rect, bool) {
  AssertUiThread("InvalidateRect");
  WindowRecord* record = WindowTable::Find(m_hWnd);
  if (!record) {
    return;
  }
  // The erase flag is ignored, because OnDraw always sends WM_ERASEBKGND before WM_PAINT. rect is
  // in the surface's own coordinates.
  if (rect) {
    gtk_widget_queue_draw_area(record->surface, rect->left, rect->top, rect->Width(),
                               rect->Height());
  } else {
    gtk_widget_queue_draw(record->surface);
  }
}

namespace {

// Paints a window and, over it, its visible children, each clipped to its rectangle and shape.
void PaintTree(const WindowRecord& record, cairo_t* cr) {
  const CRect client{0, 0, record.rect.Width(), record.rect.Height()};
  // Edit and hosted widgets draw themselves, and only once realised. An unrealised one leaves its
  // area untouched, and their children are not painted.
  if (record.kind == WindowKind::Edit || record.kind == WindowKind::Hosted) {
    if (gtk_widget_get_realized(record.surface)) {
      gtk_widget_draw(record.surface, cr);
    }
    return;
  }
  CDC dc;
  // The DC covers the whole client area, not a damaged part as in OnDraw.
  dc.AttachNative(cr, client);
  Deliver(record.handle, WM_ERASEBKGND, reinterpret_cast<WPARAM>(&dc));
  Deliver(record.handle, WM_PAINT, reinterpret_cast<WPARAM>(&dc));
  // Children are painted in creation order, so a later child covers an earlier one where they
  // overlap.
  for (HWND child : record.children) {
    const WindowRecord* childRecord = WindowTable::Find(child);
    if (!childRecord || !childRecord->visible) {
      continue;
    }
    cairo_save(cr);
    // Translating to the child's origin gives it its own client coordinates; save and restore undo
    // the translation and the clips before the next child.
    cairo_translate(cr, childRecord->rect.left, childRecord->rect.top);
    cairo_rectangle(cr, 0, 0, childRecord->rect.Width(), childRecord->rect.Height());
    cairo_clip(cr);
    if (childRecord->region) {
      gdk_cairo_region(cr, static_cast<cairo_region_t*>(childRecord->region->NativeRegion()));
      cairo_clip(cr);
    }
    PaintTree(*childRecord, cr);
    cairo_restore(cr);
  }
}

}  // namespace

// Renders the window and its visible children into an image of the client size, sending the same
// erase and paint messages as an on-screen paint.
Image CWnd::PrintClient() {
  AssertUiThread("PrintClient");
  WindowRecord* record = WindowTable::Find(m_hWnd);
  if (!record) {
    return {};
  }
  Image image = Image::Create(record->rect.Width(), record->rect.Height());
  // A null image from Create is returned as it is.
  if (image.IsNull()) {
    return image;
  }
  cairo_t* cr = cairo_create(static_cast<cairo_surface_t*>(image.NativeSurface()));
  PaintTree(*record, cr);
  cairo_destroy(cr);
  return image;
}

// Sends only the erase message, so the DC gets the window's background without its content.
void CWnd::PrintBackground(CDC& dc) { SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(&dc)); }

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse) {
  AssertUiThread("SetTimer");
  WindowRecord* record = WindowTable::Find(m_hWnd);
  if (!record) {
    return 0;
  }
  // A timer with the same id is replaced, and an elapse of 0 becomes 1 ms.
  KillTimer(id);
  record->timers[id] = g_timeout_add_full(
      G_PRIORITY_DEFAULT, std::max(1u, elapse), OnTimer, new TimerData{m_hWnd, id},
      [](gpointer data) { delete static_cast<TimerData*>(data); });
  return id == 0 ? 1 : id;
}

bool CWnd::KillTimer(UINT_PTR id) {
  AssertUiThread("KillTimer");
  WindowRecord* record = WindowTable::Find(m_hWnd);
  if (!record) {
    return false;
  }
  auto found = record->timers.find(id);
  if (found == record->timers.end()) {
    return false;
  }
  // Removing the source runs its destroy notify, which frees the TimerData.
  g_source_remove(found->second);
  record->timers.erase(found);
  return true;
}

void CWnd::SetWindowRgn(const CRgn* region, bool redraw) {
  WindowRecord* record = WindowTable::Find(m_hWnd);
  if (!record) {
    return;
  }
  if (region) {
    // The region is copied into the record; a null region removes the shape.
    record->region = *region;
  } else {
    record->region.reset();
  }
  ApplyShape(*record);
  if (redraw) {
    Invalidate();
  }
}

bool CWnd::GetWindowRgn(CRgn& region) const {
  WindowRecord* record = WindowTable::Find(m_hWnd);
  // False when no region is set; region is then left untouched.
  if (!record || !record->region) {
    return false;
  }
  region = *record->region;
  return true;
}

CWnd* CWnd::SetCapture() {
  CWnd* previous = GetCapture();
  // Only the handle is stored; in this file it suppresses OnMotion's WM_SETCURSOR.
  g_capture = m_hWnd;
  return previous;
}

CWnd* CWnd::GetCapture() { return FromHandle(g_capture); }

bool CWnd::ReleaseCapture() {
  // Clears the capture whoever holds it, and always succeeds.
  g_capture = 0;
  return true;
}

CWnd* CWnd::SetFocus() {
  const HWND previous = g_focus;
  // Returns the previous focus object even when the focus did not move, for example when this
  // window already had it or has no record.
  ChangeFocus(m_hWnd, true);
  return FromHandle(previous);
}

CWnd* CWnd::GetFocus() { return FromHandle(g_focus); }

void CWnd::TrackMouseLeave() {
  if (WindowRecord* record = WindowTable::Find(m_hWnd)) {
    // Arms one WM_MOUSELEAVE, which OnLeave sends when the pointer leaves the surface.
    record->trackLeave = true;
  }
}

void CWnd::CancelMouseLeave() {
  if (WindowRecord* record = WindowTable::Find(m_hWnd)) {
    record->trackLeave = false;
  }
}

void CWnd::SetCursor(CursorKind cursor) {
  WindowRecord* record = WindowTable::Find(m_hWnd);
  if (!record) {
    return;
  }
  record->cursor = cursor;
  GdkWindow* window = gtk_widget_get_window(record->surface);
  // A layout draws in its bin window, which covers the window from gtk_widget_get_window, so the
  // cursor must be set on the bin window.
  if (record->kind == WindowKind::Dialog && GTK_IS_LAYOUT(record->surface)) {
    window = gtk_layout_get_bin_window(GTK_LAYOUT(record->surface));
  }
  // Before the widget is realised there is no window; the kind is still stored for GetCursor.
  if (window) {
    // An unknown name gives a null shape, which makes the window use its parent's cursor.
    GdkCursor* shape = gdk_cursor_new_from_name(gdk_window_get_display(window), CursorName(cursor));
    gdk_window_set_cursor(window, shape);
    if (shape) {
      g_object_unref(shape);
    }
  }
}

CursorKind CWnd::GetCursor() const {
  WindowRecord* record = WindowTable::Find(m_hWnd);
  return record ? record->cursor : CursorKind::Arrow;
}

CPoint CWnd::GetCursorPos() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) {
    return {};
  }
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
  int x = 0;
  int y = 0;
  // Screen coordinates of the default seat's pointer; with no display the result is (0, 0).
  gdk_device_get_position(pointer, nullptr, &x, &y);
  return {x, y};
}

UINT RegisterWindowMessage(std::string_view name) { return platform::RegisterWindowMessage(name); }

short GetKeyState(int virtualKey) {
  guint mask = 0;
  switch (virtualKey) {
    case VK_SHIFT:
      mask = GDK_SHIFT_MASK;
      break;
    case VK_CONTROL:
      mask = GDK_CONTROL_MASK;
      break;
    case VK_MENU:
      mask = GDK_MOD1_MASK;
      break;
    default:
      break;
  }
  // Only Shift, Control and Alt are known. The result is -128, with the high bit set, when that
  // modifier was down in the last key event, and 0 otherwise; every other key reads 0.
  return (g_keyState & mask) != 0 ? static_cast<short>(-128) : 0;
}

bool InitFramework() {
  static bool started = false;
  // Repeat calls after a success do nothing. A failed gtk_init_check leaves started false, so a
  // later call tries again.
  if (started) {
    return true;
  }
  // Without a session bus the toolkit's settings store cannot save (the file chooser saves its
  // view options) and complains at every change; keep such settings in memory instead.
  if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
    // The final 0 keeps a backend that is already set in the environment.
    setenv("GSETTINGS_BACKEND", "memory", 0);
  }
  if (!gtk_init_check(nullptr, nullptr)) {
    return false;
  }
  started = true;
  MarkUiThread();
  // Every window shows the program icon unless it sets its own.
  if (GdkPixbuf* icon = IconPixbuf(kProgramIconId)) {
    gtk_window_set_default_icon(icon);
    g_object_unref(icon);
  }
  // Messages queued for this thread (a worker's SendMessage, anyone's PostMessage) are handled
  // from the GLib main loop, nested modal loops included.
  platform::SetThreadWakeCallback([] {
    // The callback may run on a sending thread. The exchange lets only the first wake-up since the
    // last drain add a source, and GLib allows g_idle_add_full from any thread.
    if (!g_drainScheduled.exchange(true)) {
      g_idle_add_full(kDrainPriority, DrainMessages, nullptr, nullptr);
    }
  });
  return true;
}

bool PumpUntil(const std::function<bool()>& condition, int timeoutMilliseconds) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
  // The condition is tested before the deadline, so a condition already true returns true even
  // with a zero timeout; false means the time ran out.
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    // Non-blocking iteration; when nothing was pending, the loop sleeps 2 ms instead of spinning.
    if (!g_main_context_iteration(nullptr, FALSE)) {
      g_usleep(2000);
    }
  }
  return true;
}

void PumpFor(int milliseconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  // Dispatches events for the whole period; nothing ends it early.
  while (std::chrono::steady_clock::now() < deadline) {
    if (!g_main_context_iteration(nullptr, FALSE)) {
      g_usleep(2000);
    }
  }
}

}  // namespace framework
