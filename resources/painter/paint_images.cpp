// Draws the program's images with cairo, writes each as "<id>.png" into the output folder and
// writes a C++ source that embeds the PNG bytes by number. Run at build time.
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "paint_spinner.h"

namespace {

struct Rgb {
  double r;
  double g;
  double b;
};

constexpr Rgb Hex(unsigned value) {
  return {((value >> 16) & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0, (value & 0xFF) / 255.0};
}

void SetColour(cairo_t* cr, Rgb c, double alpha = 1.0) {
  cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

void RoundedPath(cairo_t* cr, double x, double y, double w, double h, double radius) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - radius, y + radius, radius, -M_PI / 2, 0);
  cairo_arc(cr, x + w - radius, y + h - radius, radius, 0, M_PI / 2);
  cairo_arc(cr, x + radius, y + h - radius, radius, M_PI / 2, M_PI);
  cairo_arc(cr, x + radius, y + radius, radius, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

void VerticalGradient(cairo_t* cr, double x, double y, double w, double h, Rgb top, Rgb bottom) {
  cairo_pattern_t* gradient = cairo_pattern_create_linear(0, y, 0, y + h);
  cairo_pattern_add_color_stop_rgb(gradient, 0, top.r, top.g, top.b);
  cairo_pattern_add_color_stop_rgb(gradient, 1, bottom.r, bottom.g, bottom.b);
  cairo_rectangle(cr, x, y, w, h);
  cairo_set_source(cr, gradient);
  cairo_fill(cr);
  cairo_pattern_destroy(gradient);
}

// A window background: a title band of the given height above a light body, framed by a
// one-pixel border. Drawn small; the windows stretch the middle bands.
void PaintBackground(cairo_t* cr, int w, int h, int band, Rgb bandTop, Rgb bandBottom, Rgb body) {
  VerticalGradient(cr, 0, 0, w, band, bandTop, bandBottom);
  SetColour(cr, body);
  cairo_rectangle(cr, 0, band, w, h - band);
  cairo_fill(cr);
  SetColour(cr, Hex(0xFFFFFF), 0.25);
  cairo_rectangle(cr, 0, band - 1, w, 1);
  cairo_fill(cr);
  SetColour(cr, bandBottom);
  cairo_set_line_width(cr, 1);
  cairo_rectangle(cr, 0.5, 0.5, w - 1, h - 1);
  cairo_stroke(cr);
}

// The four states of a strip: normal, hover, pressed, disabled.
struct StateLook {
  Rgb face;
  Rgb glyph;
  double dy;
};

const StateLook kDarkStates[4] = {{Hex(0x3A4C78), Hex(0xE8ECF4), 0},
                                  {Hex(0x5670B0), Hex(0xFFFFFF), 0},
                                  {Hex(0x23304F), Hex(0xD0D8E8), 1},
                                  {Hex(0x6A6E78), Hex(0x9A9EA6), 0}};
const StateLook kWarmStates[4] = {{Hex(0xE07A1F), Hex(0xFFFFFF), 0},
                                  {Hex(0xF29A45), Hex(0xFFFFFF), 0},
                                  {Hex(0xB85F10), Hex(0xF4E6D8), 1},
                                  {Hex(0xB0B0B0), Hex(0xE0E0E0), 0}};

using GlyphPainter = std::function<void(cairo_t*, double w, double h, Rgb glyph)>;

void PaintStrip(cairo_t* cr, int frameW, int frameH, const StateLook (&states)[4],
                const GlyphPainter& glyph, double radius) {
  for (int state = 0; state < 4; ++state) {
    cairo_save(cr);
    cairo_translate(cr, state * frameW, states[state].dy);
    RoundedPath(cr, 0.5, 0.5, frameW - 1, frameH - 1 - states[state].dy, radius);
    SetColour(cr, states[state].face);
    cairo_fill_preserve(cr);
    SetColour(cr, Hex(0x000000), 0.35);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    glyph(cr, frameW, frameH, states[state].glyph);
    cairo_restore(cr);
  }
}

void CrossGlyph(cairo_t* cr, double w, double h, Rgb c) {
  const double size = std::min(w, h) * 0.3;
  SetColour(cr, c);
  cairo_set_line_width(cr, 2);
  cairo_move_to(cr, w / 2 - size, h / 2 - size);
  cairo_line_to(cr, w / 2 + size, h / 2 + size);
  cairo_move_to(cr, w / 2 + size, h / 2 - size);
  cairo_line_to(cr, w / 2 - size, h / 2 + size);
  cairo_stroke(cr);
}

void DashGlyph(cairo_t* cr, double w, double h, Rgb c) {
  SetColour(cr, c);
  cairo_rectangle(cr, w / 2 - w * 0.25, h / 2 + 2, w * 0.5, 2);
  cairo_fill(cr);
}

void GearGlyph(cairo_t* cr, double w, double h, Rgb c) {
  SetColour(cr, c);
  cairo_set_line_width(cr, 2);
  const double r = std::min(w, h) * 0.22;
  cairo_arc(cr, w / 2, h / 2, r, 0, 2 * M_PI);
  cairo_stroke(cr);
  for (int spoke = 0; spoke < 8; ++spoke) {
    const double angle = spoke * M_PI / 4;
    cairo_move_to(cr, w / 2 + std::cos(angle) * r, h / 2 + std::sin(angle) * r);
    cairo_line_to(cr, w / 2 + std::cos(angle) * (r + 3), h / 2 + std::sin(angle) * (r + 3));
  }
  cairo_stroke(cr);
}

void NoGlyph(cairo_t*, double, double, Rgb) {}

// Check boxes and radio buttons: a small box at the left of a transparent frame wide enough for
// the caption that the skin draws beside it. Frames: normal, hover, checked, disabled.
void PaintChoiceStrip(cairo_t* cr, int frameW, int frameH, bool round) {
  const Rgb border[4] = {Hex(0x8A96AA), Hex(0x3A6FD0), Hex(0x2A5DB8), Hex(0xB8B8B8)};
  const double box = 13;
  const double top = (frameH - box) / 2;
  for (int state = 0; state < 4; ++state) {
    cairo_save(cr);
    cairo_translate(cr, state * frameW, 0);
    if (round) {
      cairo_arc(cr, 1 + box / 2, top + box / 2, box / 2 - 0.5, 0, 2 * M_PI);
    } else {
      RoundedPath(cr, 1.5, top + 0.5, box - 1, box - 1, 2);
    }
    SetColour(cr, state == 3 ? Hex(0xEEEEEE) : Hex(0xFFFFFF));
    cairo_fill_preserve(cr);
    SetColour(cr, border[state]);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    if (state == 2) {
      SetColour(cr, Hex(0x2A5DB8));
      if (round) {
        cairo_arc(cr, 1 + box / 2, top + box / 2, 3, 0, 2 * M_PI);
        cairo_fill(cr);
      } else {
        cairo_set_line_width(cr, 2);
        cairo_move_to(cr, 4, top + box / 2);
        cairo_line_to(cr, 6.5, top + box - 4);
        cairo_line_to(cr, 11, top + 3);
        cairo_stroke(cr);
      }
    }
    cairo_restore(cr);
  }
}

// The settings window's page selector: a tab down the left side whose checked frame joins the
// white page beside it. Frames: normal, hover, checked, disabled.
void PaintPageTabStrip(cairo_t* cr, int frameW, int frameH) {
  const Rgb face[4] = {Hex(0xE4E9F2), Hex(0xEEF2F9), Hex(0xFFFFFF), Hex(0xE0E0E0)};
  for (int state = 0; state < 4; ++state) {
    cairo_save(cr);
    cairo_translate(cr, state * frameW, 0);
    SetColour(cr, face[state]);
    cairo_rectangle(cr, 0, 0, frameW, frameH);
    cairo_fill(cr);
    SetColour(cr, Hex(0xC9D3E3));
    cairo_rectangle(cr, 0, frameH - 1, frameW, 1);
    cairo_fill(cr);
    if (state != 2) {
      cairo_rectangle(cr, frameW - 1, 0, 1, frameH);
      cairo_fill(cr);
    } else {
      SetColour(cr, Hex(0x3567B5));
      cairo_rectangle(cr, 0, 0, 4, frameH);
      cairo_fill(cr);
    }
    cairo_restore(cr);
  }
}

// A light push button for dark captions (the settings page's browse button).
const StateLook kLightStates[4] = {{Hex(0xF2F5FA), Hex(0x2A3062), 0},
                                   {Hex(0xFFFFFF), Hex(0x2A3062), 0},
                                   {Hex(0xDCE3EF), Hex(0x2A3062), 1},
                                   {Hex(0xE6E6E6), Hex(0x9A9EA6), 0}};

// The program icon: a coat hanger over a folded garment on a rounded blue tile.
void PaintProgramIcon(cairo_t* cr, double size) {
  const double s = size / 48.0;
  cairo_scale(cr, s, s);
  RoundedPath(cr, 1, 1, 46, 46, 9);
  cairo_clip(cr);
  VerticalGradient(cr, 0, 0, 48, 48, Hex(0x4F86D9), Hex(0x234B8C));
  cairo_reset_clip(cr);
  // Garment body.
  cairo_move_to(cr, 12, 22);
  cairo_line_to(cr, 36, 22);
  cairo_line_to(cr, 39, 40);
  cairo_line_to(cr, 9, 40);
  cairo_close_path(cr);
  SetColour(cr, Hex(0xE07A1F));
  cairo_fill_preserve(cr);
  SetColour(cr, Hex(0xFFFFFF), 0.6);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  // Hanger: hook and shoulders.
  SetColour(cr, Hex(0xFFFFFF));
  cairo_set_line_width(cr, 2.5);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_arc(cr, 24, 11, 3.5, M_PI, 2.2 * M_PI);
  cairo_line_to(cr, 24, 16);
  cairo_line_to(cr, 8, 23);
  cairo_line_to(cr, 40, 23);
  cairo_close_path(cr);
  cairo_stroke(cr);
}

// A caption centred in a frame, in the CJK face the program's texts use.
void CentredCaption(cairo_t* cr, double w, double h, const char* text, double size, Rgb c) {
  cairo_select_font_face(cr, "Noto Sans CJK SC", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, size);
  cairo_text_extents_t extents;
  cairo_text_extents(cr, text, &extents);
  SetColour(cr, c);
  cairo_move_to(cr, (w - extents.width) / 2 - extents.x_bearing,
                (h - extents.height) / 2 - extents.y_bearing);
  cairo_show_text(cr, text);
}

// The main window's header picture: the program icon, its name and what it does, over the
// header band the background draws.
void PaintMainHeader(cairo_t* cr) {
  cairo_save(cr);
  cairo_translate(cr, 18, 20);
  PaintProgramIcon(cr, 48);
  cairo_restore(cr);
  cairo_select_font_face(cr, "Noto Sans CJK SC", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, 26);
  SetColour(cr, Hex(0xFFFFFF));
  cairo_move_to(cr, 78, 52);
  cairo_show_text(cr, "Vestra");
  cairo_select_font_face(cr, "Noto Sans CJK SC", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 13);
  SetColour(cr, Hex(0xB9C6E4));
  cairo_move_to(cr, 80, 74);
  cairo_show_text(cr, "换装助手 · 选择外观，一键替换，随时还原");
}

// The main window's footer: a dark bar below the page, with a light rule along its top.
void PaintMainFooter(cairo_t* cr, int w, int h) {
  VerticalGradient(cr, 0, 0, w, h, Hex(0x22305A), Hex(0x121A30));
  SetColour(cr, Hex(0x4A5A88));
  cairo_rectangle(cr, 0, 0, w, 1);
  cairo_fill(cr);
  SetColour(cr, Hex(0x18223D));
  cairo_set_line_width(cr, 1);
  cairo_move_to(cr, 0.5, 0);
  cairo_line_to(cr, 0.5, h - 0.5);
  cairo_line_to(cr, w - 0.5, h - 0.5);
  cairo_line_to(cr, w - 0.5, 0);
  cairo_stroke(cr);
}

struct ImageSource {
  int id;
  int width;
  int height;
  std::function<void(cairo_t*)> paint;
  const char* type = "PNG";
};

std::vector<ImageSource> Images() {
  return {
      // Main window: a 103-pixel header band above the page area.
      {131, 200, 160,
       [](cairo_t* cr) {
         PaintBackground(cr, 200, 160, 103, Hex(0x2C3E6B), Hex(0x18223D), Hex(0xF1F3F8));
       }},
      // Close, minimise and settings buttons of the main window.
      {134, 120, 25, [](cairo_t* cr) { PaintStrip(cr, 30, 25, kDarkStates, CrossGlyph, 3); }},
      {135, 120, 25, [](cairo_t* cr) { PaintStrip(cr, 30, 25, kDarkStates, DashGlyph, 3); }},
      // Costume-list update window: a dark panel with a one-pixel bottom band.
      {139, 120, 80,
       [](cairo_t* cr) {
         VerticalGradient(cr, 0, 0, 120, 80, Hex(0x2A3350), Hex(0x161B2C));
         SetColour(cr, Hex(0x4A5A88));
         cairo_rectangle(cr, 0, 79, 120, 1);
         cairo_fill(cr);
       }},
      // Costume-list update window: its title band, close and minimise buttons.
      {138, 382, 29,
       [](cairo_t* cr) {
         VerticalGradient(cr, 0, 0, 382, 29, Hex(0x3A4670), Hex(0x242C48));
         SetColour(cr, Hex(0xFFFFFF), 0.18);
         cairo_rectangle(cr, 0, 28, 382, 1);
         cairo_fill(cr);
       }},
      {140, 120, 25, [](cairo_t* cr) { PaintStrip(cr, 30, 25, kDarkStates, CrossGlyph, 3); }},
      {141, 120, 25, [](cairo_t* cr) { PaintStrip(cr, 30, 25, kDarkStates, DashGlyph, 3); }},
      {146, 120, 25, [](cairo_t* cr) { PaintStrip(cr, 30, 25, kDarkStates, GearGlyph, 3); }},
      // Settings window: the page selector tab and the page's browse button.
      {147, 464, 36, [](cairo_t* cr) { PaintPageTabStrip(cr, 116, 36); }},
      {153, 280, 28, [](cairo_t* cr) { PaintStrip(cr, 70, 28, kLightStates, NoGlyph, 4); }},
      // Pop-up windows: a 35-pixel title band above a light body.
      {152, 120, 100,
       [](cairo_t* cr) {
         PaintBackground(cr, 120, 100, 35, Hex(0x3567B5), Hex(0x234B8C), Hex(0xF7F8FB));
       }},
      {154, 72, 18, [](cairo_t* cr) { PaintStrip(cr, 18, 18, kDarkStates, CrossGlyph, 2); }},
      {155, 280, 26, [](cairo_t* cr) { PaintStrip(cr, 70, 26, kWarmStates, NoGlyph, 4); }},
      {156, 960, 20, [](cairo_t* cr) { PaintChoiceStrip(cr, 240, 20, false); }},
      {157, 960, 20, [](cairo_t* cr) { PaintChoiceStrip(cr, 240, 20, true); }},
      // Main window: header picture, footer bar and the start-game button.
      {132, 420, 90, [](cairo_t* cr) { PaintMainHeader(cr); }},
      {148, 821, 63, [](cairo_t* cr) { PaintMainFooter(cr, 821, 63); }},
      {149, 448, 38,
       [](cairo_t* cr) {
         PaintStrip(
             cr, 112, 38, kWarmStates,
             [](cairo_t* frame, double w, double h, Rgb c) {
               CentredCaption(frame, w, h, "开始游戏", 16, c);
             },
             5);
       }},
      // The program icon, for windows and the about box.
      {128, 48, 48, [](cairo_t* cr) { PaintProgramIcon(cr, 48); }, "ICON"},
  };
}

cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
  auto* bytes = static_cast<std::vector<unsigned char>*>(closure);
  bytes->insert(bytes->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: paint_images <png-folder> <source-file>\n";
    return 2;
  }
  const std::string folder = argv[1];
  std::ofstream source(argv[2], std::ios::trunc);
  source << "// Generated at build time from the drawing code of resources/painter.\n"
            "#include \"resource_table.h\"\n\nnamespace resources {\nnamespace {\n";
  std::vector<ImageSource> images = Images();
  for (const ImageSource& image : images) {
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width, image.height);
    cairo_t* cr = cairo_create(surface);
    image.paint(cr);
    cairo_destroy(cr);
    std::vector<unsigned char> bytes;
    const std::string prefix = std::string(image.type) == "PNG" ? "" : "icon";
    const std::string path = folder + "/" + prefix + std::to_string(image.id) + ".png";
    if (cairo_surface_write_to_png_stream(surface, AppendBytes, &bytes) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_write_to_png(surface, path.c_str()) != CAIRO_STATUS_SUCCESS) {
      std::cerr << "cannot write image " << image.id << "\n";
      cairo_surface_destroy(surface);
      return 1;
    }
    cairo_surface_destroy(surface);
    source << "constexpr unsigned char k" << image.type << image.id << "[] = {";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      source << (i % 20 == 0 ? "\n    " : " ") << static_cast<unsigned>(bytes[i]) << ",";
    }
    source << "\n};\n";
  }
  // The animation is a GIF of its own making; the painter keeps a copy beside the PNG files.
  const std::vector<unsigned char> spinner = PaintSpinnerGif();
  std::ofstream(folder + "/gif137.gif", std::ios::binary)
      .write(reinterpret_cast<const char*>(spinner.data()),
             static_cast<std::streamsize>(spinner.size()));
  source << "constexpr unsigned char kGIF137[] = {";
  for (std::size_t i = 0; i < spinner.size(); ++i) {
    source << (i % 20 == 0 ? "\n    " : " ") << static_cast<unsigned>(spinner[i]) << ",";
  }
  source << "\n};\n";
  source << "constexpr BinaryResource kImages[] = {\n";
  for (const ImageSource& image : images) {
    source << "    {\"" << image.type << "\", " << image.id << ", k" << image.type << image.id
           << ", sizeof(k" << image.type << image.id << ")},\n";
  }
  source << "    {\"GIF\", 137, kGIF137, sizeof(kGIF137)},\n";
  source << "};\n}  // namespace\n\nstd::span<const BinaryResource> EmbeddedImages() { return "
            "kImages; }\n\n}  // namespace resources\n";
  return source ? 0 : 1;
}
