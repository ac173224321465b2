#pragma once

#include <string>

// The pictures of the demo world's catalogue: one outfit worn by a figure of its body, drawn with
// cairo and written as PNG.
namespace demo_world {

enum class OutfitPattern { Armour, Clouds, Waves, Stars, Bamboo, Flames };

struct OutfitLook {
  unsigned robe;      // 0xRRGGBB
  unsigned trim;      // collar, belt, hem and pattern
  unsigned backdrop;  // the card behind the figure
  OutfitPattern pattern;
};

struct OutfitFigure {
  bool female = false;
  // The Lyn-like race of the demo wears fox ears.
  bool eared = false;
  OutfitLook look{};
};

inline constexpr int kPictureWidth = 140;
inline constexpr int kPictureHeight = 152;

// PNG bytes of the figure; empty when cairo fails.
std::string DrawOutfitPicture(const OutfitFigure& figure);

}  // namespace demo_world
