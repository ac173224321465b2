#pragma once

#include <filesystem>

#include <httplib.h>

namespace vestra_server {

inline constexpr const char* kCostumePageFolder = "/Clothes/";
inline constexpr const char* kCostumePagePath = "/Clothes/ClothesChange.aspx";
inline constexpr const char* kCornerPagePath = "/oempage/gg/topright/Vestra.shtml";

// The costume page with its style sheet and script, and the corner page: the file of that path
// below root when there is one, else the page this program was built with. The catalogue and its
// pictures are the served folder's own.
void RegisterPages(httplib::Server& server, const std::filesystem::path& root);

}  // namespace vestra_server
