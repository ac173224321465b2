#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "framework/win_types.h"

namespace framework {

// A 5 x 5 colour matrix applied to (red, green, blue, alpha, 1) with values in 0..1, rows
// giving the contribution of each input channel, as the GDI+ colour matrix does.
using ColorMatrix = std::array<std::array<float, 5>, 5>;

// An ARGB bitmap (our GDI+ image). Copies share the pixels; Clone makes a separate copy.
class Image {
 public:
  Image() = default;

  // A transparent bitmap; a null image when a size is not positive.
  static Image Create(int width, int height);
  // Decodes PNG, GIF, BMP or JPEG bytes; a null image when they cannot be decoded.
  static Image FromBytes(std::span<const uint8_t> bytes);
  // Decodes a file; a null image when it is missing or cannot be decoded.
  static Image FromFile(const std::string& path);

  bool IsNull() const { return !m_pixels; }
  int Width() const;
  int Height() const;
  ARGB GetPixel(int x, int y) const;
  void SetPixel(int x, int y, ARGB colour);
  void Fill(ARGB colour);

  Image Clone() const;
  // The GDI+ rotate-flip types 0..7: rotations are clockwise, the flip is horizontal and
  // applied after the rotation.
  Image RotateFlip(int rotateFlipType) const;
  Image WithColorMatrix(const ColorMatrix& matrix) const;

  std::vector<uint8_t> ToPng() const;
  bool SavePng(const std::string& path) const;

  // The cairo image surface behind the image, for the drawing code of the framework.
  void* NativeSurface() const;

 private:
  struct Pixels;
  explicit Image(std::shared_ptr<Pixels> pixels) : m_pixels(std::move(pixels)) {}
  std::shared_ptr<Pixels> m_pixels;
};

ColorMatrix IdentityColorMatrix();

}  // namespace framework
