#include "framework/window_state.h"

#include <gdk/gdkx.h>

#include <X11/Xlib.h>

#include "framework/threads.h"
#include "framework/window_table.h"
#include "platform/window_messages.h"

namespace framework {
namespace {

constexpr const char* kShowRequestAtom = "_VESTRA_SHOW_REQUEST";
constexpr const char* kShowRequestMessageName = "VestraShowRequest";

// A request arrives as a client message on the window itself; the window gets it as a posted
// message, so that nothing of the program runs inside the toolkit's event filter.
GdkFilterReturn FilterShowRequest(GdkXEvent* native, GdkEvent*, gpointer) {
  const XEvent* event = static_cast<const XEvent*>(native);
  if (event->type != ClientMessage) {
    return GDK_FILTER_CONTINUE;
  }
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display) ||
      event->xclient.message_type !=
          gdk_x11_get_xatom_by_name_for_display(display, kShowRequestAtom)) {
    return GDK_FILTER_CONTINUE;
  }
  GdkWindow* window = gdk_x11_window_lookup_for_display(display, event->xclient.window);
  gpointer widget = nullptr;
  if (window) {
    gdk_window_get_user_data(window, &widget);
  }
  const HWND handle = widget ? HandleOfWidget(GTK_WIDGET(widget)) : 0;
  if (handle != 0) {
    platform::PostMessage(handle, ShowRequestMessage(), 0, 0);
  }
  return GDK_FILTER_REMOVE;
}

void WatchShowRequests() {
  static bool watching = false;
  if (!watching) {
    watching = true;
    gdk_window_add_filter(nullptr, FilterShowRequest, nullptr);
  }
}

// Errors of the one request that may name a dead window are noted instead of ending the program,
// as Xlib's default handler would.
bool g_requestFailed = false;
int NoteRequestError(Display*, XErrorEvent*) {
  g_requestFailed = true;
  return 0;
}

}  // namespace

uint32_t GetNativeWindowId(CWnd& window) {
  AssertUiThread("GetNativeWindowId");
  WindowRecord* record = WindowTable::Find(window.m_hWnd);
  if (!record || record->outer == record->surface) {
    return 0;
  }
  gtk_widget_realize(record->outer);
  GdkWindow* native = gtk_widget_get_window(record->outer);
  if (!native || !GDK_IS_X11_WINDOW(native)) {
    return 0;
  }
  WatchShowRequests();
  return static_cast<uint32_t>(gdk_x11_window_get_xid(native));
}

UINT ShowRequestMessage() {
  static const UINT message = RegisterWindowMessage(kShowRequestMessageName);
  return message;
}

bool RequestNativeWindowShow(uint32_t nativeId) {
  if (nativeId == 0) {
    return false;
  }
  // A connection of its own: the asking process may not have started the toolkit.
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    return false;
  }
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = nativeId;
  event.xclient.message_type = XInternAtom(display, kShowRequestAtom, False);
  event.xclient.format = 32;
  XSync(display, False);
  g_requestFailed = false;
  const auto previous = XSetErrorHandler(NoteRequestError);
  // An empty event mask sends the event to the client that created the window.
  const bool sent = XSendEvent(display, nativeId, False, NoEventMask, &event) != 0;
  XSync(display, False);
  XSetErrorHandler(previous);
  const bool delivered = sent && !g_requestFailed;
  XCloseDisplay(display);
  return delivered;
}

void BringWindowToFront(CWnd& window) {
  WindowRecord* record = WindowTable::Find(window.m_hWnd);
  if (!record || record->outer == record->surface) {
    return;
  }
  if (GdkWindow* native = gtk_widget_get_window(record->outer)) {
    gdk_window_raise(native);
  }
  gtk_window_present(GTK_WINDOW(record->outer));
}

void TrackWindowManagerState(GtkWidget* outer) {
  g_signal_connect(
      outer, "window-state-event",
      G_CALLBACK(+[](GtkWidget* widget, GdkEventWindowState* event, gpointer) -> gboolean {
        WindowRecord* record = WindowTable::Find(HandleOfWidget(widget));
        // A hidden window keeps the state it was hidden in: unmapping it clears the window
        // manager's minimised mark, but the program still treats it as minimised.
        if (!record || !record->visible || !(event->changed_mask & GDK_WINDOW_STATE_ICONIFIED) ||
            (event->new_window_state & GDK_WINDOW_STATE_WITHDRAWN)) {
          return FALSE;
        }
        record->minimised = (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
        return FALSE;
      }),
      nullptr);
}

}  // namespace framework
