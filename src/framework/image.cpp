/*
 * Backs Image with a shared cairo ARGB32 image surface, which stores premultiplied alpha, while
 * every pixel passing through the public methods is straight ARGB. Decoding goes through
 * gdk-pixbuf, whose bytes are premultiplied into a new surface, and PNG output goes through cairo.
 * Each direct read or write of surface memory is preceded by cairo_surface_flush, and each write
 * is followed by cairo_surface_mark_dirty. Transforming methods return new images and leave the
 * source untouched.
 */
#include "framework/image.h"

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cmath>

namespace framework {

// Owns one surface reference, which is released when the last Image sharing it goes; it cannot be
// copied, so only the shared_ptr adds owners.
struct Image::Pixels {
  cairo_surface_t* surface = nullptr;
  explicit Pixels(cairo_surface_t* s) : surface(s) {}
  ~Pixels() { cairo_surface_destroy(surface); }
  Pixels(const Pixels&) = delete;
  Pixels& operator=(const Pixels&) = delete;
};

namespace {

uint32_t* Row(cairo_surface_t* surface, int y) {
  return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface) +
                                     static_cast<ptrdiff_t>(y) *
                                         cairo_image_surface_get_stride(surface));
}

// cairo keeps premultiplied alpha; images talk straight ARGB.
ARGB Unpremultiply(uint32_t p) {
  const unsigned a = p >> 24;
  if (a == 0) {
    return 0;
  }
  if (a == 255) {
    return p;
  }
  // Rounds to the nearest value and caps at 255: with a = 128, a stored 64 gives (64*255 + 64) /
  // 128 = 128.
  auto channel = [a](unsigned c) { return std::min(255u, (c * 255 + a / 2) / a); };
  return MakeARGB(a, channel((p >> 16) & 0xFF), channel((p >> 8) & 0xFF), channel(p & 0xFF));
}

uint32_t Premultiply(ARGB c) {
  const unsigned a = c >> 24;
  // A rounded product over 255: a straight 128 at alpha 128 gives (128*128 + 127) / 255 = 64,
  // which Unpremultiply turns back into 128.
  auto channel = [a](unsigned v) { return (v * a + 127) / 255; };
  return (a << 24) | (channel((c >> 16) & 0xFF) << 16) | (channel((c >> 8) & 0xFF) << 8) |
         channel(c & 0xFF);
}

cairo_surface_t* SurfaceFromPixbuf(GdkPixbuf* pixbuf) {
  const int width = gdk_pixbuf_get_width(pixbuf);
  const int height = gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
  const guchar* data = gdk_pixbuf_read_pixels(pixbuf);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_surface_flush(surface);
  for (int y = 0; y < height; ++y) {
    const guchar* in = data + static_cast<ptrdiff_t>(y) * stride;
    uint32_t* out = Row(surface, y);
    for (int x = 0; x < width; ++x, in += channels) {
      // gdk-pixbuf stores R, G, B and optionally A bytes in that order, not premultiplied; without
      // alpha every pixel is opaque.
      out[x] = Premultiply(MakeARGB(alpha ? in[3] : 255, in[0], in[1], in[2]));
    }
  }
  cairo_surface_mark_dirty(surface);
  return surface;
}

cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
  auto* bytes = static_cast<std::vector<uint8_t>*>(closure);
  bytes->insert(bytes->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

Image Image::Create(int width, int height) {
  if (width <= 0 || height <= 0) {
    return {};
  }
  return Image(
      std::make_shared<Pixels>(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)));
}

Image Image::FromBytes(std::span<const uint8_t> bytes) {
  if (bytes.empty()) {
    return {};
  }
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  const bool written = gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), nullptr);
  const bool closed = gdk_pixbuf_loader_close(loader, nullptr);
  Image image;
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
  // The image is kept only when writing, closing and fetching the pixbuf all succeed; the pixbuf
  // belongs to the loader, so releasing the loader frees it after its pixels were copied.
  if (written && closed && pixbuf) {
    image = Image(std::make_shared<Pixels>(SurfaceFromPixbuf(pixbuf)));
  }
  g_object_unref(loader);
  return image;
}

Image Image::FromFile(const std::string& path) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path.c_str(), nullptr);
  if (!pixbuf) {
    return {};
  }
  Image image(std::make_shared<Pixels>(SurfaceFromPixbuf(pixbuf)));
  // gdk_pixbuf_new_from_file hands over a reference of our own, and the surface already holds a
  // copy of the pixels, so the pixbuf is released here.
  g_object_unref(pixbuf);
  return image;
}

int Image::Width() const { return m_pixels ? cairo_image_surface_get_width(m_pixels->surface) : 0; }

int Image::Height() const {
  return m_pixels ? cairo_image_surface_get_height(m_pixels->surface) : 0;
}

ARGB Image::GetPixel(int x, int y) const {
  // Outside the bitmap, or on a null image, the result is 0, which is fully transparent.
  if (!m_pixels || x < 0 || y < 0 || x >= Width() || y >= Height()) {
    return 0;
  }
  cairo_surface_flush(m_pixels->surface);
  return Unpremultiply(Row(m_pixels->surface, y)[x]);
}

void Image::SetPixel(int x, int y, ARGB colour) {
  if (!m_pixels || x < 0 || y < 0 || x >= Width() || y >= Height()) {
    return;
  }
  cairo_surface_flush(m_pixels->surface);
  Row(m_pixels->surface, y)[x] = Premultiply(colour);
  cairo_surface_mark_dirty(m_pixels->surface);
}

void Image::Fill(ARGB colour) {
  for (int y = 0; y < Height(); ++y) {
    for (int x = 0; x < Width(); ++x) {
      SetPixel(x, y, colour);
    }
  }
}

Image Image::Clone() const {
  if (!m_pixels) {
    return {};
  }
  Image copy = Create(Width(), Height());
  cairo_t* cr = cairo_create(copy.m_pixels->surface);
  // SOURCE replaces the destination pixels instead of blending over them, so translucent pixels
  // are copied as they are.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, m_pixels->surface, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  return copy;
}

Image Image::RotateFlip(int rotateFlipType) const {
  if (!m_pixels || rotateFlipType <= 0 || rotateFlipType > 7) {
    // Type 0 and unknown types return this image itself, which shares its pixels rather than
    // copying them.
    return *this;
  }
  // The low two bits count clockwise quarter turns and bit 2 adds the mirror: type 5 is one
  // quarter turn followed by the flip.
  const int quarterTurns = rotateFlipType & 3;
  const bool flip = rotateFlipType >= 4;
  const int width = Width();
  const int height = Height();
  const bool swapped = quarterTurns % 2 == 1;
  Image out = Create(swapped ? height : width, swapped ? width : height);
  const int outWidth = out.Width();
  cairo_surface_flush(m_pixels->surface);
  cairo_surface_flush(out.m_pixels->surface);
  for (int y = 0; y < height; ++y) {
    const uint32_t* in = Row(m_pixels->surface, y);
    for (int x = 0; x < width; ++x) {
      int nx = x;
      int ny = y;
      switch (quarterTurns) {
        case 1:  // clockwise quarter turn
          // A source 3 wide and 2 high, turned once, becomes 2 by 3; its top-left (0, 0) goes to
          // (1, 0), the new top-right corner.
          nx = height - 1 - y;
          ny = x;
          break;
        case 2:
          nx = width - 1 - x;
          ny = height - 1 - y;
          break;
        case 3:
          nx = y;
          ny = width - 1 - x;
          break;
        default:
          break;
      }
      if (flip) {
        // The mirror works on the result's coordinates, so it follows the rotation.
        nx = outWidth - 1 - nx;
      }
      Row(out.m_pixels->surface, ny)[nx] = in[x];
    }
  }
  cairo_surface_mark_dirty(out.m_pixels->surface);
  return out;
}

Image Image::WithColorMatrix(const ColorMatrix& m) const {
  if (!m_pixels) {
    return {};
  }
  Image out = Create(Width(), Height());
  for (int y = 0; y < Height(); ++y) {
    for (int x = 0; x < Width(); ++x) {
      const ARGB p = GetPixel(x, y);
      // Input order is red, green, blue, alpha and a constant 1; the row is the input channel and
      // the column the output channel, so the last row adds fixed offsets.
      const float in[5] = {((p >> 16) & 0xFF) / 255.0f, ((p >> 8) & 0xFF) / 255.0f,
                           (p & 0xFF) / 255.0f, (p >> 24) / 255.0f, 1.0f};
      unsigned result[4];
      for (int channel = 0; channel < 4; ++channel) {
        float value = 0;
        for (int row = 0; row < 5; ++row) {
          value += in[row] * m[row][channel];
        }
        // Each output is clamped to 0..1 and rounded: an alpha offset m[4][3] of -0.5 turns an
        // opaque 1.0 into 0.5, stored as lround(127.5) = 128.
        result[channel] =
            static_cast<unsigned>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
      }
      out.SetPixel(x, y, MakeARGB(result[3], result[0], result[1], result[2]));
    }
  }
  return out;
}

std::vector<uint8_t> Image::ToPng() const {
  std::vector<uint8_t> bytes;
  if (m_pixels) {
    // The callback appends each chunk cairo writes; a null image yields no bytes.
    cairo_surface_write_to_png_stream(m_pixels->surface, AppendBytes, &bytes);
  }
  return bytes;
}

bool Image::SavePng(const std::string& path) const {
  return m_pixels &&
         cairo_surface_write_to_png(m_pixels->surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

// The image keeps ownership, and the surface lives as long as any copy of the image does.
void* Image::NativeSurface() const { return m_pixels ? m_pixels->surface : nullptr; }

// Ones on the diagonal pass each channel through unchanged; the offset row stays zero apart from
// its unused fifth column.
ColorMatrix IdentityColorMatrix() {
  ColorMatrix m{};
  for (int i = 0; i < 5; ++i) {
    m[i][i] = 1.0f;
  }
  return m;
}

}  // namespace framework
