#pragma once

#include <string>
#include <utility>
#include <vector>

// The costume page of the demo world's server: the page's own files, the catalogue it reads
// ("clothes.json") and a picture of every outfit in it, all below the server root's "Clothes/".
namespace demo_world {

inline constexpr const char* kCatalogueFolder = "Clothes/";
inline constexpr const char* kCatalogueFile = "clothes.json";
inline constexpr const char* kPictureFolder = "pictures/";

// One swap a pack offers: on the body of race and gender, the outfit fromName made to look like
// toName.
struct CatalogueSwap {
  std::string pack;
  int clothesId = 0;
  std::string race;
  std::string gender;
  std::string fromName;
  std::string toName;
};

// Path below the server root, bytes.
using ServedFiles = std::vector<std::pair<std::string, std::string>>;

// The page's files, the catalogue of the swaps and each outfit's picture. False with a message
// when a picture cannot be drawn.
bool MakeCatalogueFiles(const std::vector<CatalogueSwap>& swaps, ServedFiles& files,
                        std::string& error);

}  // namespace demo_world
