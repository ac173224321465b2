/*
 * Turns the list of swaps into the costume page's served files. The page's fixed files are copied
 * below the catalogue folder first. Walking the swaps gives each distinct outfit of a body an id
 * in first-seen order, and this has to happen before the pictures, because it fills the outfit
 * list they are drawn from. A PNG is then drawn for each outfit, and a JSON catalogue of races,
 * genders, outfits and swaps is appended last.
 */
#include "catalogue.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "costume_page_files.h"
#include "outfit_pictures.h"

namespace demo_world {
namespace {

struct NamedLook {
  const char* name;
  OutfitLook look;
};

// The demo's outfits; a name not listed here gets a look made from its letters.
constexpr NamedLook kLooks[] = {
    {"天命战袍", {0x8C2F39, 0xE2B552, 0xF2E2CF, OutfitPattern::Armour}},
    {"紫霞仙衣", {0x7B4FB2, 0xF3DDFF, 0xE8DDF5, OutfitPattern::Clouds}},
    {"流云裙", {0x3C8DC6, 0xF4FBFF, 0xDDECF6, OutfitPattern::Waves}},
    {"月华装", {0xD8D3C4, 0x55709E, 0x2A3658, OutfitPattern::Stars}},
    {"青衫", {0x3E8D69, 0xE6F1DC, 0xE1EFE4, OutfitPattern::Bamboo}},
    {"赤焰甲", {0xC5421F, 0xFFC34D, 0x3A2219, OutfitPattern::Flames}},
};

constexpr const char* kEaredRace = "灵族";
constexpr const char* kFemaleGender = "女";

// Listed names get their fixed look; any other name is folded byte by byte into a 32-bit hash
// (xor, then multiply), so a name always gets the same look. The robe keeps the low 24 bits with
// each channel masked to 0x7F, so 0xABCDEF becomes 0x2B4D6F, a darker colour. The pattern is the
// top byte modulo 6, an enumerator value from 0 to 5.
OutfitLook LookOf(const std::string& name) {
  for (const NamedLook& named : kLooks) {
    if (name == named.name) return named.look;
  }
  unsigned hash = 2166136261u;
  for (const char c : name) {
    hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  }
  return {hash & 0x7F7F7F, 0xF0E0C0, 0xF2ECE0, static_cast<OutfitPattern>((hash >> 24) % 6)};
}

std::string JsonText(std::string_view text) {
  std::string json = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      json += '\\';
      json += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
      json += escaped;
    } else {
      json += c;
    }
  }
  return json + "\"";
}

struct Outfit {
  std::string id;
  std::string race;
  std::string gender;
  std::string name;
};

// The outfit's id, adding it when this body has no outfit of that name yet.
std::string OutfitId(std::vector<Outfit>& outfits, const std::string& race,
                     const std::string& gender, const std::string& name) {
  for (const Outfit& outfit : outfits) {
    if (outfit.race == race && outfit.gender == gender && outfit.name == name) return outfit.id;
  }
  // Ids count from 1 in creation order, zero-padded to two digits: the first outfit is outfit-01,
  // the hundredth outfit-100. The same name on another race or gender gets its own id.
  char id[32];
  std::snprintf(id, sizeof id, "outfit-%02zu", outfits.size() + 1);
  outfits.push_back({id, race, gender, name});
  return id;
}

void AddOnce(std::vector<std::string>& list, const std::string& value) {
  if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}

std::string JsonList(const std::vector<std::string>& values) {
  std::string json = "[";
  for (std::size_t i = 0; i < values.size(); ++i) {
    json += (i ? ", " : "") + JsonText(values[i]);
  }
  return json + "]";
}

}  // namespace

bool MakeCatalogueFiles(const std::vector<CatalogueSwap>& swaps, ServedFiles& files,
                        std::string& error) {
  for (const vestra_server::PageFile& page : vestra_server::CostumePageFiles()) {
    files.emplace_back(std::string(kCatalogueFolder) + page.name, std::string(page.bytes));
  }
  std::vector<Outfit> outfits;
  std::vector<std::string> races;
  std::vector<std::string> genders;
  std::string swapList;
  for (const CatalogueSwap& swap : swaps) {
    AddOnce(races, swap.race);
    AddOnce(genders, swap.gender);
    const std::string from = OutfitId(outfits, swap.race, swap.gender, swap.fromName);
    const std::string to = OutfitId(outfits, swap.race, swap.gender, swap.toName);
    swapList += std::string(swapList.empty() ? "" : ",\n") + "    {\"from\": " + JsonText(from) +
                ", \"to\": " + JsonText(to) + ", \"pack\": " + JsonText(swap.pack) +
                ", \"clothesId\": " + std::to_string(swap.clothesId) + "}";
  }
  std::string outfitList;
  for (const Outfit& outfit : outfits) {
    // The JSON stores the path relative to the catalogue folder, for example
    // pictures/outfit-01.png, while the file itself is served at Clothes/pictures/outfit-01.png.
    const std::string picture = std::string(kPictureFolder) + outfit.id + ".png";
    const std::string png = DrawOutfitPicture(
        {outfit.gender == kFemaleGender, outfit.race == kEaredRace, LookOf(outfit.name)});
    // An empty result means drawing failed; the page files and pictures already appended stay in
    // files.
    if (png.empty()) {
      error = "cannot draw the picture of " + outfit.name;
      return false;
    }
    files.emplace_back(std::string(kCatalogueFolder) + picture, png);
    outfitList +=
        std::string(outfitList.empty() ? "" : ",\n") + "    {\"id\": " + JsonText(outfit.id) +
        ", \"race\": " + JsonText(outfit.race) + ", \"gender\": " + JsonText(outfit.gender) +
        ", \"name\": " + JsonText(outfit.name) + ", \"picture\": " + JsonText(picture) + "}";
  }
  // Appended only after every picture was drawn, so a catalogue never names a picture that is
  // missing.
  files.emplace_back(std::string(kCatalogueFolder) + kCatalogueFile,
                     "{\n  \"races\": " + JsonList(races) +
                         ",\n  \"genders\": " + JsonList(genders) + ",\n  \"outfits\": [\n" +
                         outfitList + "\n  ],\n  \"swaps\": [\n" + swapList + "\n  ]\n}\n");
  return true;
}

}  // namespace demo_world
