#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

// The world the crash harness kills vestra-cli in: a game install whose cooked-package folder
// holds a few hundred package files (some in a sub-folder), a program folder with three packs
// already downloaded and recorded, and the page's request for them. The packs overlap the way
// real ones do: two bodies replace some of the same files and add some of the same new files,
// and the third pack is for the first body again, so that its apply undoes the first.
namespace crash_harness {

// Relative path -> bytes of every file below a folder.
using FolderSnapshot = std::map<std::string, std::string>;

struct CrashWorld {
  std::filesystem::path root;
  std::filesystem::path game() const { return root / "game"; }
  std::filesystem::path launcher() const { return root / "game/tcls/launcher.exe"; }
  std::filesystem::path home() const { return root / "home"; }
  std::filesystem::path request() const { return root / "request.json"; }
  // Pack entries of the whole request and names that the state may list at once: bounds for
  // the number of file steps one command takes.
  int packEntries = 0;
  int listedNames = 0;
};

// Builds the world in an empty folder; false with a message on a write failure.
bool BuildCrashWorld(const std::filesystem::path& root, uint64_t seed, CrashWorld& world,
                     std::string& error);

FolderSnapshot SnapshotOf(const std::filesystem::path& folder);

}  // namespace crash_harness
