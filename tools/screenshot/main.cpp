// vestra-screenshot: writes what the screen of $DISPLAY shows, whole or one window's rectangle,
// as a PNG file. The demo and the tests use it to keep pictures of the real program.
//
//   vestra-screenshot OUT.png              the whole screen
//   vestra-screenshot OUT.png X Y W H      that rectangle of the screen
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 2 && argc != 6) {
    std::fprintf(stderr, "usage: vestra-screenshot OUT.png [X Y WIDTH HEIGHT]\n");
    return 2;
  }
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "vestra-screenshot: cannot open the display\n");
    return 1;
  }
  GdkWindow* root = gdk_get_default_root_window();
  int x = 0;
  int y = 0;
  int width = gdk_window_get_width(root);
  int height = gdk_window_get_height(root);
  if (argc == 6) {
    x = std::atoi(argv[2]);
    y = std::atoi(argv[3]);
    width = std::atoi(argv[4]);
    height = std::atoi(argv[5]);
  }
  GdkPixbuf* picture = gdk_pixbuf_get_from_window(root, x, y, width, height);
  if (!picture) {
    std::fprintf(stderr, "vestra-screenshot: nothing to read at %d,%d %dx%d\n", x, y, width,
                 height);
    return 1;
  }
  GError* error = nullptr;
  const bool saved = gdk_pixbuf_save(picture, argv[1], "png", &error, nullptr);
  g_object_unref(picture);
  if (!saved) {
    std::fprintf(stderr, "vestra-screenshot: %s\n", error ? error->message : "cannot save");
    g_clear_error(&error);
    return 1;
  }
  return 0;
}
