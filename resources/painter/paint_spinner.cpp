/*
 * Builds the busy-animation GIF. Each of eight frames is drawn with Cairo as a ring of white dots
 * whose opacity shows how recently the lit position passed them. Only each pixel's alpha is kept,
 * rounded to one of sixteen palette indices: index 0 is the transparent backdrop, and 1 to 15 are
 * Mix blends from the backdrop toward the dot colour, so stronger coverage shows as a stronger
 * dot. PaintFrame draws a frame, and PaintSpinnerGif collects the frames and hands them to
 * gif::WriteGif.
 */
#include "paint_spinner.h"

#include <cairo.h>

#include <cmath>
#include <cstring>

#include "support/gif/gif_writer.h"

namespace {

constexpr int kSide = 58;
constexpr int kFrames = 8;
constexpr int kShades = 15;  // palette 1..15: the dot colour at rising strength; 0 is see-through
constexpr unsigned kBackdrop = 0x304562;  // the update window's panel, behind the dots
constexpr unsigned kDot = 0xF8E61A;

// Blends the three low bytes channel by channel, rounding each one, and leaves the top byte zero.
// For example, a channel going from 0 to 200 with t = 0.5 gives 100, and with t in 0..1 each
// channel stays within 0..255.
unsigned Mix(unsigned from, unsigned to, double t) {
  unsigned out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const double a = (from >> shift) & 0xFF;
    const double b = (to >> shift) & 0xFF;
    out |= static_cast<unsigned>(std::lround(a + (b - a) * t)) << shift;
  }
  return out;
}

// Eight dots on a ring; the leading one is brightest and the trail fades behind it.
void PaintFrame(cairo_t* cr, int frame) {
  for (int dot = 0; dot < kFrames; ++dot) {
    const double angle = 2 * M_PI * dot / kFrames - M_PI / 2;
    // Age is how many steps this dot lags behind the lit one. In frame 2, dot 2 has age 0
    // (strength 1, alpha 1, radius 5.5), while dot 3 has age 7 (strength 0.125, alpha about 0.34).
    const int age = (frame - dot + kFrames) % kFrames;
    const double strength = 1.0 - age / static_cast<double>(kFrames);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.25 + 0.75 * strength);
    cairo_arc(cr, kSide / 2.0 + 20 * std::cos(angle), kSide / 2.0 + 20 * std::sin(angle),
              3 + 2.5 * strength, 0, 2 * M_PI);
    cairo_fill(cr);
  }
}

}  // namespace

std::vector<unsigned char> PaintSpinnerGif() {
  gif::ImageToWrite image;
  image.width = kSide;
  image.height = kSide;
  image.palette.push_back(kBackdrop);
  for (int shade = 1; shade <= kShades; ++shade) {
    image.palette.push_back(Mix(kBackdrop, kDot, shade / static_cast<double>(kShades)));
  }
  for (int frame = 0; frame < kFrames; ++frame) {
    // A new Cairo image surface starts fully transparent, so each frame begins empty.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSide, kSide);
    cairo_t* cr = cairo_create(surface);
    PaintFrame(cr, frame);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    gif::FrameToWrite written;
    written.width = kSide;
    written.height = kSide;
    written.delay = 10;
    written.disposal = 2;  // each frame leaves the panel clear for the next
    written.transparentIndex = 0;
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) {
        uint32_t pixel = 0;
        // ARGB32 keeps alpha in the top byte of each native 32-bit pixel, and rows are stride
        // bytes apart.
        std::memcpy(&pixel, data + y * stride + x * 4, 4);
        const unsigned alpha = pixel >> 24;
        // Rounds alpha to the nearest of 0..15: alpha 0 stays 0 and so is transparent, 255 gives
        // 15, and 128 gives 2047 / 255 = 8.
        written.indices.push_back(static_cast<uint8_t>((alpha * kShades + 127) / 255));
      }
    }
    cairo_surface_destroy(surface);
    image.frames.push_back(std::move(written));
  }
  return gif::WriteGif(image);
}
