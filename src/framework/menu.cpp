#include "framework/menu.h"

#include <gtk/gtk.h>

#include "framework/text_encoding.h"
#include "framework/threads.h"

namespace framework {
namespace {

struct TrackState {
  GMainLoop* loop = nullptr;
  GtkWidget* menu = nullptr;
  UINT_PTR chosen = 0;
  bool mapped = false;  // the menu was seen on the screen
  bool gaveUp = false;
  bool watchEnded = false;
  gint64 deadline = 0;  // monotonic microseconds by which the menu must have appeared
};

constexpr guint kWatchIntervalMilliseconds = 25;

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
// next turn of the loop. The idle keeps its own reference to the loop: the wait may have ended
// already by the time it runs.
void OnDeactivate(GtkMenuShell*, gpointer data) {
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      [](gpointer loop) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return G_SOURCE_REMOVE;
      },
      g_main_loop_ref(static_cast<TrackState*>(data)->loop),
      [](gpointer loop) { g_main_loop_unref(static_cast<GMainLoop*>(loop)); });
}

// Watches the menu while the wait runs: it must appear in time, and a menu taken off the screen
// without a deactivation (its window destroyed under it) ends the wait as well. Either way no
// wait outlives what the user can see.
gboolean WatchMenu(gpointer data) {
  auto* state = static_cast<TrackState*>(data);
  const bool mappedNow = gtk_widget_get_mapped(state->menu);
  if (mappedNow) {
    state->mapped = true;
    return G_SOURCE_CONTINUE;
  }
  if (state->mapped || g_get_monotonic_time() >= state->deadline) {
    state->gaveUp = !state->mapped;
    state->watchEnded = true;
    g_main_loop_quit(state->loop);
    return G_SOURCE_REMOVE;
  }
  return G_SOURCE_CONTINUE;
}

void OnMap(GtkWidget*, gpointer data) { static_cast<TrackState*>(data)->mapped = true; }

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
  m_lastOutcome = TrackOutcome::kNotShown;
  if (!m_created || m_items.empty() || !InitFramework()) {
    return 0;
  }
  TrackState state;
  state.loop = g_main_loop_new(nullptr, FALSE);
  GtkWidget* menu = gtk_menu_new();
  g_object_ref_sink(menu);
  state.menu = menu;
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
  g_signal_connect(menu, "map", G_CALLBACK(OnMap), &state);
  const GdkRectangle at{x, y, 1, 1};
  gtk_menu_popup_at_rect(GTK_MENU(menu), gdk_get_default_root_window(), &at, GDK_GRAVITY_NORTH_WEST,
                         GDK_GRAVITY_NORTH_WEST, nullptr);
  // The toolkit hides the menu at once when it cannot take the pointer and keyboard.
  guint watch = 0;
  if (gtk_widget_get_visible(menu)) {
    state.deadline = g_get_monotonic_time() + G_GINT64_CONSTANT(1000) * kAppearMilliseconds;
    watch = g_timeout_add(kWatchIntervalMilliseconds, WatchMenu, &state);
    g_main_loop_run(state.loop);
  }
  if (watch != 0 && !state.watchEnded) {
    g_source_remove(watch);
  }
  g_signal_handlers_disconnect_by_data(menu, &state);
  gtk_widget_destroy(menu);
  g_object_unref(menu);
  g_main_loop_unref(state.loop);
  m_lastOutcome = state.chosen != 0 ? TrackOutcome::kPicked
                  : state.mapped    ? TrackOutcome::kDismissed
                                    : TrackOutcome::kNotShown;
  if (flags & TPM_RETURNCMD) {
    return static_cast<int>(state.chosen);
  }
  if (state.chosen != 0 && owner) {
    owner->PostMessage(m_commandMessage, state.chosen, 0);
  }
  return state.chosen != 0 ? 1 : 0;
}

}  // namespace framework
