/*
 * Keeps one GtkStatusIcon per (window, id) pair in a process-wide map, driven by the add, modify
 * and delete requests of Shell_NotifyIcon. Each icon carries its window and id as object data, so
 * the press and release handlers, which are connected without user data, can find their entry. The
 * handlers then post the entry's callback message to the window, with the id as wParam and the
 * mouse message as lParam. The query functions read the embedding state, screen geometry and
 * tooltip back by the same key.
 */
#include "framework/status_icon.h"

#include <gtk/gtk.h>

#include <map>
#include <utility>

#include "framework/text_encoding.h"
#include "framework/threads.h"
#include "framework/wnd.h"
#include "platform/window_messages.h"

// GtkStatusIcon is deprecated in favour of desktop-specific services, but it is the one API that
// speaks the XEmbed tray protocol and reports both mouse buttons, which the icon's owner needs.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace framework {
namespace {

struct Entry {
  GtkStatusIcon* icon = nullptr;
  UINT callbackMessage = 0;
};

using Key = std::pair<HWND, UINT>;

std::map<Key, Entry>& Entries() {
  static auto* entries = new std::map<Key, Entry>();
  return *entries;
}

Entry* Find(HWND window, UINT id) {
  auto found = Entries().find({window, id});
  // std::map nodes do not move, so the pointer stays valid until that entry is erased.
  return found == Entries().end() ? nullptr : &found->second;
}

constexpr const char* kWindowKey = "vestra-notify-window";
constexpr const char* kIdKey = "vestra-notify-id";

void PostMouse(GtkStatusIcon* icon, UINT mouseMessage) {
  const auto window =
      static_cast<HWND>(GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(icon), kWindowKey)));
  const auto id = static_cast<UINT>(GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(icon), kIdKey)));
  const Entry* entry = Find(window, id);
  if (entry && entry->callbackMessage != 0) {
    platform::PostMessage(window, entry->callbackMessage, id, static_cast<LPARAM>(mouseMessage));
  }
}

gboolean OnPress(GtkStatusIcon* icon, GdkEventButton* event, gpointer) {
  if (event->button == 1) {
    // The toolkit sends an ordinary press before the double-press event, so a double click posts
    // WM_LBUTTONDOWN and then WM_LBUTTONDBLCLK.
    PostMouse(icon, event->type == GDK_2BUTTON_PRESS ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN);
  } else if (event->button == 3 && event->type == GDK_BUTTON_PRESS) {
    PostMouse(icon, WM_RBUTTONDOWN);
  }
  // TRUE marks the event as handled, so the toolkit's default handling does not run.
  return TRUE;
}

gboolean OnRelease(GtkStatusIcon* icon, GdkEventButton* event, gpointer) {
  if (event->button == 1) {
    PostMouse(icon, WM_LBUTTONUP);
  } else if (event->button == 3) {
    PostMouse(icon, WM_RBUTTONUP);
  }
  return TRUE;
}

void ApplyIcon(GtkStatusIcon* icon, const Image& image) {
  if (image.IsNull()) {
    // A null image shows the theme's generic executable icon instead.
    gtk_status_icon_set_from_icon_name(icon, "application-x-executable");
    return;
  }
  auto* surface = static_cast<cairo_surface_t*>(image.NativeSurface());
  GdkPixbuf* pixbuf = gdk_pixbuf_get_from_surface(surface, 0, 0, image.Width(), image.Height());
  // The pixbuf is a copy of the surface's pixels; the status icon keeps its own reference, so this
  // one is released.
  if (pixbuf) {
    gtk_status_icon_set_from_pixbuf(icon, pixbuf);
    g_object_unref(pixbuf);
  }
}

}  // namespace

bool Shell_NotifyIcon(UINT message, const NOTIFYICONDATA& data) {
  AssertUiThread("Shell_NotifyIcon");
  if (!InitFramework()) {
    return false;
  }
  Entry* entry = Find(data.hWnd, data.uID);
  switch (message) {
    case NIM_ADD: {
      // Adding a (window, id) pair that already exists fails without changing it.
      if (entry) {
        return false;
      }
      Entry added;
      added.icon = gtk_status_icon_new();
      g_object_set_data(G_OBJECT(added.icon), kWindowKey, GUINT_TO_POINTER(data.hWnd));
      g_object_set_data(G_OBJECT(added.icon), kIdKey, GUINT_TO_POINTER(data.uID));
      g_signal_connect(added.icon, "button-press-event", G_CALLBACK(OnPress), nullptr);
      g_signal_connect(added.icon, "button-release-event", G_CALLBACK(OnRelease), nullptr);
      entry = &Entries().emplace(Key{data.hWnd, data.uID}, added).first->second;
      ApplyIcon(entry->icon, Image());
      // Falls through so that an add applies the same message, icon and tip flags as a modify; a
      // new icon shows the generic icon until NIF_ICON supplies one.
      [[fallthrough]];
    }
    case NIM_MODIFY:
      if (!entry) {
        return false;
      }
      if (data.uFlags & NIF_MESSAGE) {
        entry->callbackMessage = data.uCallbackMessage;
      }
      if (data.uFlags & NIF_ICON) {
        ApplyIcon(entry->icon, data.hIcon);
      }
      if (data.uFlags & NIF_TIP) {
        gtk_status_icon_set_tooltip_text(entry->icon, ToUtf8(data.szTip).c_str());
      }
      gtk_status_icon_set_visible(entry->icon, TRUE);
      return true;
    case NIM_DELETE:
      if (!entry) {
        return false;
      }
      gtk_status_icon_set_visible(entry->icon, FALSE);
      // Both handlers were connected with null data, so this disconnects them before this
      // reference is dropped.
      g_signal_handlers_disconnect_by_data(entry->icon, nullptr);
      g_object_unref(entry->icon);
      Entries().erase({data.hWnd, data.uID});
      return true;
    default:
      return false;
  }
}

bool IsNotifyIconEmbedded(HWND window, UINT id) {
  const Entry* entry = Find(window, id);
  return entry && gtk_status_icon_is_embedded(entry->icon);
}

CRect GetNotifyIconRect(HWND window, UINT id) {
  const Entry* entry = Find(window, id);
  GdkRectangle area{};
  if (!entry || !gtk_status_icon_is_embedded(entry->icon) ||
      !gtk_status_icon_get_geometry(entry->icon, nullptr, &area, nullptr)) {
    // Returns an empty rectangle when the pair is unknown, when no tray holds the icon, or when
    // the toolkit has no geometry for it.
    return {};
  }
  return {area.x, area.y, area.x + area.width, area.y + area.height};
}

std::string GetNotifyIconTip(HWND window, UINT id) {
  const Entry* entry = Find(window, id);
  if (!entry) {
    return {};
  }
  gchar* tip = gtk_status_icon_get_tooltip_text(entry->icon);
  // The toolkit returns a UTF-8 copy, which is converted back to the system code page and then
  // freed here.
  std::string text = tip ? FromUtf8(tip) : std::string();
  g_free(tip);
  return text;
}

}  // namespace framework

G_GNUC_END_IGNORE_DEPRECATIONS
