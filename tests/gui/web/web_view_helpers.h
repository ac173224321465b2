#pragma once

// Shared by the web-view and bridge tests: pages served by nginx on loopback, shown in a real
// WebKit view inside a window on the test display, driven by scripts and real X input.
#include <memory>
#include <string>
#include <vector>

#include "../framework/gui_test_helpers.h"
#include "framework/dialog.h"
#include "framework/web_view.h"
#include "support/net_peers.h"
#include "support/temp_folder.h"

namespace web_test {

inline constexpr uint32_t kHostStyle = framework::WS_POPUP | framework::WS_VISIBLE;
inline constexpr resources::DialogTemplate kHostTemplate{9401, kHostStyle, 420,
                                                         300,  "Web host", {}};

// A top-level window that holds web views.
class HostWindow : public framework::CDialog {
 public:
  HostWindow() { CreateIndirect(&kHostTemplate); }
};

// The value of a script run in the view's top document, as JSON text; "<failed: ...>" when it
// could not run.
inline std::string Evaluate(framework::CWebView& view, const std::string& script,
                            int timeoutMilliseconds = 15000) {
  bool finished = false;
  std::string value;
  view.ExecuteScript(script, [&](bool ok, const std::string& result) {
    value = ok ? result : "<failed: " + result + ">";
    finished = true;
  });
  if (!framework::PumpUntil([&] { return finished; }, timeoutMilliseconds)) {
    return "<timed out>";
  }
  return value;
}

// Loads the address and waits until the page has run its scripts.
inline bool Load(framework::CWebView& view, const std::string& url) {
  view.Navigate(url);
  const bool loaded = framework::PumpUntil(
      [&] { return !view.IsLoading() && view.GetLocationURL() == url; }, 20000);
  return loaded && Evaluate(view, "document.readyState") == "\"complete\"";
}

// Waits until the script's value is the expected one; the last value seen otherwise.
inline std::string WaitForValue(framework::CWebView& view, const std::string& script,
                                const std::string& expected, int timeoutMilliseconds = 10000) {
  std::string value;
  framework::PumpUntil(
      [&] {
        value = Evaluate(view, script);
        return value == expected;
      },
      timeoutMilliseconds);
  return value;
}

// The screen point of a point of the page (CSS pixels, no zoom).
inline framework::CPoint PagePoint(framework::CWebView& view, int x, int y) {
  framework::CRect rect;
  view.GetWindowRect(&rect);
  return {rect.left + x, rect.top + y};
}

inline void ClickPage(framework::CWebView& view, int x, int y) {
  const framework::CPoint point = PagePoint(view, x, y);
  gui_test::ClickAt(point.x, point.y);
}

inline void RightClickPage(framework::CWebView& view, int x, int y) {
  const framework::CPoint point = PagePoint(view, x, y);
  gui_test::MovePointer(point.x, point.y);
  XTestFakeButtonEvent(gui_test::XDisplay(), 3, True, 0);
  XFlush(gui_test::XDisplay());
  framework::PumpFor(60);
  XTestFakeButtonEvent(gui_test::XDisplay(), 3, False, 0);
  XFlush(gui_test::XDisplay());
  framework::PumpFor(300);
}

// Pop-up windows of this process on the screen (a context menu is one).
inline int VisiblePopups() {
  int count = 0;
  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item; item = item->next) {
    GtkWindow* window = GTK_WINDOW(item->data);
    if (gtk_window_get_window_type(window) == GTK_WINDOW_POPUP &&
        gtk_widget_get_visible(GTK_WIDGET(window))) {
      ++count;
    }
  }
  g_list_free(windows);
  return count;
}

// Keeps a PNG of the whole screen as a test artefact.
inline void SaveScreenshot(const std::string& name) {
#ifdef VESTRA_ARTIFACT_DIR
  GdkWindow* root = gdk_get_default_root_window();
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(root, 0, 0, gdk_window_get_width(root),
                                               gdk_window_get_height(root));
  if (shot) {
    g_mkdir_with_parents(VESTRA_ARTIFACT_DIR, 0755);
    const std::string path = std::string(VESTRA_ARTIFACT_DIR) + "/" + name + ".png";
    gdk_pixbuf_save(shot, path.c_str(), "png", nullptr, nullptr);
    g_object_unref(shot);
  }
#else
  (void)name;
#endif
}

}  // namespace web_test
