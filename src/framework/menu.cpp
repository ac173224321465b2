#include "framework/menu.h"

#include <gtk/gtk.h>

#include "framework/text_encoding.h"
#include "framework/threads.h"

namespace framework {
namespace {

struct TrackState {
  GMainLoop* loop = nullptr;
  UINT_PTR chosen = 0;
};

// The toolkit marks the access key with "_"; a literal "_" is doubled.
std::string Mnemonic(const std::string& text) {
  std::string out;
  for (const char c : text) {
    out += c == '&' ? std::string("_") : c == '_' ? std::string("__") : std::string(1, c);
  }
  return out;
}

void OnItemActivate(GtkMenuItem* item, gpointer data) {
  static_cast<TrackState*>(data)->chosen =
      GPOINTER_TO_SIZE(g_object_get_data(G_OBJECT(item), "vestra-command"));
}

// The menu is deactivated before the picked item's activation runs, so the wait ends on the
// next turn of the loop.
void OnDeactivate(GtkMenuShell*, gpointer data) {
  g_idle_add(
      [](gpointer loop) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return G_SOURCE_REMOVE;
      },
      static_cast<TrackState*>(data)->loop);
}

}  // namespace

bool CMenu::CreatePopupMenu() {
  m_items.clear();
  m_created = true;
  return true;
}

bool CMenu::AppendMenu(UINT flags, UINT_PTR id, const std::string& text) {
  if (!m_created) {
    return false;
  }
  m_items.push_back({flags, id, text});
  return true;
}

UINT_PTR CMenu::GetMenuItemID(int position) const {
  if (position < 0 || position >= GetMenuItemCount()) {
    return static_cast<UINT_PTR>(-1);
  }
  const Item& item = m_items[static_cast<std::size_t>(position)];
  return (item.flags & MF_SEPARATOR) ? 0 : item.id;
}

int CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner) {
  AssertUiThread("TrackPopupMenu");
  if (!m_created || m_items.empty() || !InitFramework()) {
    return 0;
  }
  TrackState state;
  state.loop = g_main_loop_new(nullptr, FALSE);
  GtkWidget* menu = gtk_menu_new();
  g_object_ref_sink(menu);
  for (const Item& item : m_items) {
    GtkWidget* widget = nullptr;
    if (item.flags & MF_SEPARATOR) {
      widget = gtk_separator_menu_item_new();
    } else {
      widget = gtk_menu_item_new_with_mnemonic(Mnemonic(ToUtf8(item.text)).c_str());
      g_object_set_data(G_OBJECT(widget), "vestra-command", GSIZE_TO_POINTER(item.id));
      g_signal_connect(widget, "activate", G_CALLBACK(OnItemActivate), &state);
      gtk_widget_set_sensitive(widget, !(item.flags & MF_GRAYED));
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), widget);
  }
  gtk_widget_show_all(menu);
  g_signal_connect(menu, "deactivate", G_CALLBACK(OnDeactivate), &state);
  const GdkRectangle at{x, y, 1, 1};
  gtk_menu_popup_at_rect(GTK_MENU(menu), gdk_get_default_root_window(), &at, GDK_GRAVITY_NORTH_WEST,
                         GDK_GRAVITY_NORTH_WEST, nullptr);
  if (gtk_widget_get_visible(menu)) {
    g_main_loop_run(state.loop);
  }
  g_signal_handlers_disconnect_by_data(menu, &state);
  gtk_widget_destroy(menu);
  g_object_unref(menu);
  g_main_loop_unref(state.loop);
  if (flags & TPM_RETURNCMD) {
    return static_cast<int>(state.chosen);
  }
  if (state.chosen != 0 && owner) {
    owner->PostMessage(m_commandMessage, state.chosen, 0);
  }
  return state.chosen != 0 ? 1 : 0;
}

}  // namespace framework
