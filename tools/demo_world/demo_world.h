#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// A self-contained world for trying the costume swap: a fake game install, a server root with
// costume packs and their index, the costume page with a catalogue of the packs' swaps, a request
// for the page, and an empty program folder.
namespace demo_world {

inline constexpr const char* kGameFolder = "game";
inline constexpr const char* kLauncher = "tcls/launcher.exe";
inline constexpr const char* kCookedFolder = "contents/Local/TENCENT/CHINESES/CookedPC";
inline constexpr const char* kServerFolder = "server";
// Packs live in this folder of the server root (the index's "Folder"), and again, for the fallback
// address, in kFallbackFolder.
inline constexpr const char* kPackFolder = "clothpacks/";
inline constexpr const char* kFallbackFolder = "fallback-packs/";
inline constexpr const char* kHomeFolder = "home";
// What the server serves once it moves to the second revision of the first pack: its index and
// the pack, laid out as in the server root, whose files they replace.
inline constexpr const char* kRevisionTwoFolder = "server-revision2";
// The version service's answers in the server root, and the program's own files below it.
inline constexpr const char* kServiceConfigFile = "version-service.ini";
inline constexpr const char* kToolFolder = "tool/";
inline constexpr const char* kRequestFile = "request.json";
inline constexpr const char* kMarkerFile = ".vestra-demo-world";

inline constexpr int kMinimumGameFiles = 30;

struct Options {
  int gameFiles = 300;
  uint64_t seed = 20141210;
  // When given, this program is served as the tool's updater "ToolUpdater.exe" and the service
  // announces its digest; without it the service announces none and no hand-off happens.
  std::filesystem::path updater;
};

struct PackSummary {
  std::string fileName;
  std::string md5;
  int replacedFiles = 0;
  int addedFiles = 0;
};

struct Summary {
  int gameFiles = 0;
  uint64_t gameBytes = 0;
  std::vector<PackSummary> packs;
  // The first pack's second revision: every entry changed and one entry more, a game file that
  // no pack replaced before.
  PackSummary revisionTwo;
  // Pictures of the outfits in the costume page's catalogue.
  int outfitPictures = 0;
};

// Builds the world in folder. A folder that is not empty must hold an earlier demo world (its
// marker file), whose parts are then made anew. False with a message otherwise or on a write
// failure.
bool BuildDemoWorld(const std::filesystem::path& folder, const Options& options, Summary& summary,
                    std::string& error);

}  // namespace demo_world
