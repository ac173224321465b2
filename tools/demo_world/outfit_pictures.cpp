/*
 * Draws an outfit card with cairo and returns it as PNG bytes in memory. Every shape is given in a
 * 70 by 76 coordinate space that DrawOutfitPicture scales once. Order matters because later fills
 * cover earlier ones: backdrop, sleeves, robe body, pattern and trims, then hair, face and ears.
 * Colours come from the look's packed 0xRRGGBB values. RobePath serves both the robe fill and the
 * two clips that keep the pattern and hem band inside the robe.
 */
#include "outfit_pictures.h"

#include <cairo.h>

#include <cmath>
#include <utility>

namespace demo_world {
namespace {

// Drawn in a 70 by 76 space and scaled, so the shapes read as coordinates of a small card.
constexpr double kScale = 2.0;
// Horizontal middle of the 70-wide space; figure parts are placed from it and mirrored with side =
// -1 or +1.
constexpr double kCentre = 35.0;

struct Rgb {
  double r;
  double g;
  double b;
};

// Unpacks 0xRRGGBB into 0..1 channels; for example, 0x8C2F39 gives red 140/255, about 0.55.
Rgb ColourOf(unsigned value) {
  return {((value >> 16) & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0, (value & 0xFF) / 255.0};
}

// Linear blend: t = 0 gives a and t = 1 gives b, so Mix(c, kWhite, 0.35) moves c 35 percent toward
// white.
Rgb Mix(Rgb a, Rgb b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

constexpr Rgb kWhite{1, 1, 1};
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kSkin{0.96, 0.84, 0.74};
constexpr Rgb kHair{0.17, 0.12, 0.11};
constexpr Rgb kFur{0.93, 0.78, 0.62};

// cairo_fill consumes the current path, so each shape is traced again right before its own Fill.
void Fill(cairo_t* cr, Rgb c, double alpha = 1.0) {
  cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
  cairo_fill(cr);
}

void Circle(cairo_t* cr, double x, double y, double radius) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x, y, radius, 0, 2 * M_PI);
}

// The unit circle is scaled into an ellipse; restoring the matrix keeps the traced ellipse in the
// path while later drawing stays unscaled.
void Ellipse(cairo_t* cr, double x, double y, double rx, double ry) {
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_scale(cr, rx, ry);
  cairo_new_sub_path(cr);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_restore(cr);
}

// Paints a vertical gradient from the backdrop lightened 35 percent at the top to the plain
// backdrop at the bottom. A white radial halo goes over it, fading from 55 percent opacity to
// none, and last a faint ground shadow.
void Backdrop(cairo_t* cr, const OutfitLook& look) {
  const Rgb backdrop = ColourOf(look.backdrop);
  cairo_pattern_t* gradient = cairo_pattern_create_linear(0, 0, 0, 76);
  const Rgb top = Mix(backdrop, kWhite, 0.35);
  cairo_pattern_add_color_stop_rgb(gradient, 0, top.r, top.g, top.b);
  cairo_pattern_add_color_stop_rgb(gradient, 1, backdrop.r, backdrop.g, backdrop.b);
  cairo_rectangle(cr, 0, 0, 70, 76);
  cairo_set_source(cr, gradient);
  cairo_fill(cr);
  cairo_pattern_destroy(gradient);
  // A soft halo behind the figure and its shadow on the ground.
  cairo_pattern_t* halo = cairo_pattern_create_radial(kCentre, 36, 2, kCentre, 36, 32);
  cairo_pattern_add_color_stop_rgba(halo, 0, 1, 1, 1, 0.55);
  cairo_pattern_add_color_stop_rgba(halo, 1, 1, 1, 1, 0);
  cairo_rectangle(cr, 0, 0, 70, 76);
  cairo_set_source(cr, halo);
  cairo_fill(cr);
  cairo_pattern_destroy(halo);
  Ellipse(cr, kCentre, 73, 21, 2.6);
  Fill(cr, kBlack, 0.18);
}

// Half-widths of the robe measured from kCentre at the shoulders, the waist and the hem.
struct Body {
  double shoulder;
  double waist;
  double hem;
};

// Starts a fresh path, so nothing drawn earlier joins it. Traces the closed outline from the left
// of the neck down the left side to the hem at y 72, across a hem that sags to 73.5, and back up
// the right side.
void RobePath(cairo_t* cr, const Body& body) {
  cairo_new_path(cr);
  cairo_move_to(cr, kCentre - 4, 24.5);
  cairo_line_to(cr, kCentre - body.shoulder, 27.5);
  cairo_curve_to(cr, kCentre - body.shoulder - 1, 34, kCentre - body.waist, 38,
                 kCentre - body.waist, 45);
  cairo_curve_to(cr, kCentre - body.waist - 2, 56, kCentre - body.hem, 64, kCentre - body.hem, 72);
  cairo_curve_to(cr, kCentre - body.hem / 2, 73.5, kCentre + body.hem / 2, 73.5, kCentre + body.hem,
                 72);
  cairo_curve_to(cr, kCentre + body.hem, 64, kCentre + body.waist + 2, 56, kCentre + body.waist,
                 45);
  cairo_curve_to(cr, kCentre + body.waist, 38, kCentre + body.shoulder + 1, 34,
                 kCentre + body.shoulder, 27.5);
  cairo_line_to(cr, kCentre + 4, 24.5);
  cairo_close_path(cr);
}

// Sleeves are 18 percent darker than the robe and are drawn before it, so the robe body covers
// their inner edges; each sleeve ends in a hand circle.
void Sleeves(cairo_t* cr, const Body& body, Rgb robe) {
  const Rgb sleeve = Mix(robe, kBlack, 0.18);
  for (const double side : {-1.0, 1.0}) {
    const double x = kCentre + side * body.shoulder;
    cairo_new_path(cr);
    cairo_move_to(cr, x - side * 1.5, 27);
    cairo_curve_to(cr, x + side * 3, 28, x + side * 5, 40, x + side * 6.5, 50);
    cairo_line_to(cr, x + side * 0.5, 51);
    cairo_curve_to(cr, x, 44, x - side * 2, 36, x - side * 3.5, 31);
    cairo_close_path(cr);
    Fill(cr, sleeve);
    Circle(cr, x + side * 3.6, 52.3, 2.1);
    Fill(cr, kSkin);
  }
}

void Star(cairo_t* cr, double x, double y, double size) {
  cairo_move_to(cr, x, y - size);
  cairo_line_to(cr, x + size * 0.3, y - size * 0.3);
  cairo_line_to(cr, x + size, y);
  cairo_line_to(cr, x + size * 0.3, y + size * 0.3);
  cairo_line_to(cr, x, y + size);
  cairo_line_to(cr, x - size * 0.3, y + size * 0.3);
  cairo_line_to(cr, x - size, y);
  cairo_line_to(cr, x - size * 0.3, y - size * 0.3);
  cairo_close_path(cr);
}

using Place = std::pair<double, double>;
constexpr Place kCloudPlaces[] = {{28, 34}, {41, 41}, {31, 55}, {43, 63}, {24, 66}};
constexpr Place kStarPlaces[] = {{29, 36}, {42, 33}, {37, 49}, {27, 58},
                                 {45, 60}, {34, 67}, {22, 69}, {50, 69}};

// The pattern over the robe, clipped to it.
void Pattern(cairo_t* cr, const Body& body, const OutfitLook& look) {
  const Rgb trim = ColourOf(look.trim);
  // The save and restore around the clip keep it from limiting the trims and head drawn
  // afterwards. Strokes use width 0.7 and the trim colour at 55 percent opacity.
  cairo_save(cr);
  RobePath(cr, body);
  cairo_clip(cr);
  cairo_set_line_width(cr, 0.7);
  cairo_set_source_rgba(cr, trim.r, trim.g, trim.b, 0.55);
  switch (look.pattern) {
    case OutfitPattern::Armour:
      // Rows sit 4.8 apart, and odd rows shift by 2 so the scales interlock. An arc from 0 to pi
      // is the lower half-circle in cairo's downward y. The columns reach past the robe and are
      // cut off by the clip.
      for (int row = 0; row < 9; ++row) {
        const double y = 29 + row * 4.8;
        for (int column = -6; column <= 6; ++column) {
          const double x = kCentre + column * 4 + (row % 2) * 2;
          cairo_new_sub_path(cr);
          cairo_arc(cr, x, y, 2.2, 0, M_PI);
        }
      }
      cairo_stroke(cr);
      break;
    case OutfitPattern::Clouds:
      for (const auto& [x, y] : kCloudPlaces) {
        for (int curl = 0; curl < 3; ++curl) {
          cairo_new_sub_path(cr);
          cairo_arc(cr, x + curl * 2.6, y - (curl == 1 ? 1.2 : 0), 1.8, M_PI, 2 * M_PI);
        }
        cairo_move_to(cr, x - 1.8, y);
        cairo_line_to(cr, x + 7, y);
      }
      cairo_stroke(cr);
      break;
    case OutfitPattern::Waves:
      // Each wavy line is a polyline sampled every unit from x 8 to 62; adding line * 3 to the
      // phase offsets neighbouring lines.
      for (int line = 0; line < 8; ++line) {
        const double y = 33 + line * 5.2;
        cairo_move_to(cr, 8, y);
        for (double x = 8; x <= 62; x += 1) {
          cairo_line_to(cr, x, y + 1.3 * std::sin((x + line * 3) * 0.45));
        }
      }
      cairo_stroke(cr);
      break;
    case OutfitPattern::Stars:
      for (const auto& [x, y] : kStarPlaces) {
        Star(cr, x, y, 1.6);
      }
      cairo_set_source_rgba(cr, trim.r, trim.g, trim.b, 0.85);
      cairo_fill(cr);
      break;
    case OutfitPattern::Bamboo:
      for (int stem = -3; stem <= 3; ++stem) {
        const double x = kCentre + stem * 5.5;
        cairo_move_to(cr, x, 26);
        cairo_line_to(cr, x, 74);
        // stem & 1 is 1 for odd stems, negative ones included, so their joints start 3 lower and
        // alternate with their neighbours'.
        for (double y = 31 + (stem & 1) * 3; y < 74; y += 7) {
          cairo_move_to(cr, x - 1.2, y);
          cairo_line_to(cr, x + 1.2, y);
        }
      }
      cairo_stroke(cr);
      break;
    case OutfitPattern::Flames:
      for (int flame = -4; flame <= 4; ++flame) {
        const double x = kCentre + flame * 5;
        // flame % 2 is -1 for negative odd flames, so every odd flame on either side peaks at 56
        // and every even one at 50.
        const double top = 50 + (flame % 2 == 0 ? 0 : 6);
        cairo_move_to(cr, x - 3, 74);
        cairo_curve_to(cr, x - 3.5, 64, x - 0.5, top + 6, x, top);
        cairo_curve_to(cr, x + 0.5, top + 6, x + 3.5, 64, x + 3, 74);
        cairo_close_path(cr);
      }
      cairo_set_source_rgba(cr, trim.r, trim.g, trim.b, 0.6);
      cairo_fill(cr);
      break;
  }
  cairo_restore(cr);
}

// Fills the robe with a horizontal shade across the hem width: darker at both edges and lightest
// 45 percent of the way across. The pattern, collar, belt, sash and hem band then go over it.
void Robe(cairo_t* cr, const Body& body, const OutfitLook& look) {
  const Rgb robe = ColourOf(look.robe);
  const Rgb trim = ColourOf(look.trim);
  Sleeves(cr, body, robe);
  RobePath(cr, body);
  cairo_pattern_t* shade =
      cairo_pattern_create_linear(kCentre - body.hem, 0, kCentre + body.hem, 0);
  const Rgb light = Mix(robe, kWhite, 0.18);
  const Rgb dark = Mix(robe, kBlack, 0.22);
  cairo_pattern_add_color_stop_rgb(shade, 0, dark.r, dark.g, dark.b);
  cairo_pattern_add_color_stop_rgb(shade, 0.45, light.r, light.g, light.b);
  cairo_pattern_add_color_stop_rgb(shade, 1, dark.r, dark.g, dark.b);
  cairo_set_source(cr, shade);
  cairo_fill(cr);
  cairo_pattern_destroy(shade);
  Pattern(cr, body, look);

  // Collar, belt with a hanging sash, and the hem's band.
  cairo_set_line_width(cr, 1.4);
  cairo_set_source_rgb(cr, trim.r, trim.g, trim.b);
  cairo_move_to(cr, kCentre - 4.5, 25);
  cairo_line_to(cr, kCentre, 33);
  cairo_line_to(cr, kCentre + 4.5, 25);
  cairo_stroke(cr);
  cairo_rectangle(cr, kCentre - body.waist - 0.3, 42.6, 2 * body.waist + 0.6, 3.4);
  Fill(cr, trim);
  cairo_move_to(cr, kCentre + 1, 46);
  cairo_curve_to(cr, kCentre + 2.5, 52, kCentre + 1, 57, kCentre + 3, 62);
  cairo_set_line_width(cr, 1.1);
  cairo_set_source_rgb(cr, trim.r, trim.g, trim.b);
  cairo_stroke(cr);
  // The hem band is a strip from y 69.5 clipped to the robe outline, so it follows the curved hem.
  cairo_save(cr);
  RobePath(cr, body);
  cairo_clip(cr);
  cairo_rectangle(cr, 0, 69.5, 70, 6);
  Fill(cr, trim, 0.9);
  cairo_restore(cr);
}

// The female figure's long hair is filled first, so the neck and face drawn next cover it.
void Head(cairo_t* cr, const OutfitFigure& figure) {
  if (figure.female) {
    // Long hair falls behind the shoulders.
    cairo_new_path(cr);
    cairo_move_to(cr, kCentre - 7.5, 16);
    cairo_curve_to(cr, kCentre - 9.5, 24, kCentre - 8, 31, kCentre - 6, 34);
    cairo_line_to(cr, kCentre + 6, 34);
    cairo_curve_to(cr, kCentre + 8, 31, kCentre + 9.5, 24, kCentre + 7.5, 16);
    cairo_close_path(cr);
    Fill(cr, kHair);
  }
  cairo_rectangle(cr, kCentre - 2, 21, 4, 4.5);
  Fill(cr, Mix(kSkin, kBlack, 0.08));
  Ellipse(cr, kCentre, 16.5, 6.4, 7.2);
  Fill(cr, kSkin);
  // Hair on top, parted, and a knot (a bun for the female figure).
  cairo_new_path(cr);
  cairo_arc(cr, kCentre, 16, 6.9, M_PI, 2 * M_PI);
  cairo_curve_to(cr, kCentre + 5, 13, kCentre + 2, 11.5, kCentre, 12.5);
  cairo_curve_to(cr, kCentre - 2, 11.5, kCentre - 5, 13, kCentre - 6.9, 16);
  cairo_close_path(cr);
  Fill(cr, kHair);
  // The knot is larger and higher for the female figure: radius 3.4 at y 8.2, against 2.5 at 8.6.
  Circle(cr, kCentre, figure.female ? 8.2 : 8.6, figure.female ? 3.4 : 2.5);
  Fill(cr, kHair);
  // Each ear is an outer fur triangle with a smaller pink one inside, mirrored by side.
  if (figure.eared) {
    for (const double side : {-1.0, 1.0}) {
      cairo_move_to(cr, kCentre + side * 3, 10.5);
      cairo_line_to(cr, kCentre + side * 7.5, 2.5);
      cairo_line_to(cr, kCentre + side * 7.2, 12.5);
      cairo_close_path(cr);
      Fill(cr, kFur);
      cairo_move_to(cr, kCentre + side * 4.4, 10.6);
      cairo_line_to(cr, kCentre + side * 7, 5);
      cairo_line_to(cr, kCentre + side * 6.8, 11.4);
      cairo_close_path(cr);
      Fill(cr, Rgb{0.95, 0.66, 0.68});
    }
  }
  for (const double side : {-1.0, 1.0}) {
    Circle(cr, kCentre + side * 2.4, 17.4, 0.7);
    Fill(cr, kHair);
    Circle(cr, kCentre + side * 3.8, 19.6, 1.1);
    Fill(cr, Rgb{0.95, 0.55, 0.55}, 0.35);
  }
}

// Cairo's PNG writer calls this for each chunk. The closure is the std::string given by
// DrawOutfitPicture, so the PNG builds up in memory.
cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

std::string DrawOutfitPicture(const OutfitFigure& figure) {
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kPictureWidth, kPictureHeight);
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, kScale, kScale);
  // The female robe has narrower shoulders and waist but a wider hem, 21 against 15.5.
  const Body body = figure.female ? Body{10, 6.8, 21} : Body{13, 9, 15.5};
  Backdrop(cr, figure.look);
  Robe(cr, body, figure.look);
  Head(cr, figure);
  std::string png;
  // Cairo keeps its first error on the context, so the status is read before the context is
  // destroyed. A failed draw or stream clears any partial bytes and returns an empty string.
  const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  if (!drawn ||
      cairo_surface_write_to_png_stream(surface, AppendBytes, &png) != CAIRO_STATUS_SUCCESS) {
    png.clear();
  }
  cairo_surface_destroy(surface);
  return png;
}

}  // namespace demo_world
