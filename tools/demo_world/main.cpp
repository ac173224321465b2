// vestra-demo-world: makes a folder in which the costume swap can be tried end to end without the
// game or the maker's servers. Everything in it is generated.

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "demo_world.h"

namespace {

// Builds the usage text from the same folder constants the build uses, so the paths it names match
// what BuildDemoWorld writes.
void PrintUsage(std::FILE* out) {
  std::fprintf(out,
               "usage: vestra-demo-world [--files N] [--seed N] [--updater FILE] DIR\n"
               "Makes in DIR a fake game install (%s/%s and %s/%s/ with N package files,\n"
               "default 300), a server root %s/ with costume packs, their index PACKHASH and\n"
               "the costume page with its catalogue in Clothes/, the page's request %s, an empty "
               "program folder %s/, and in %s/ the index\n"
               "and the first pack as the server serves them after the pack's second revision.\n"
               "With --updater, FILE is served as the tool's updater ToolUpdater.exe.\n",
               demo_world::kGameFolder, demo_world::kLauncher, demo_world::kGameFolder,
               demo_world::kCookedFolder, demo_world::kServerFolder, demo_world::kRequestFile,
               demo_world::kHomeFolder, demo_world::kRevisionTwoFolder);
}

// Accepts only plain decimal digits, with no sign or spaces, and rejects anything over limit.
// Capping the length at 19 digits keeps value below 10^19, which fits an unsigned long long, so
// the loop cannot overflow.
bool ParseNumber(std::string_view text, unsigned long long limit, unsigned long long& value) {
  if (text.empty() || text.size() > 19) return false;
  value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned long long>(c - '0');
  }
  return value <= limit;
}

}  // namespace

// Exits with 0 for help or success, 2 for a wrong command line and 1 when building the world
// fails.
int main(int argc, char** argv) {
  demo_world::Options options;
  std::string folderArgument;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--help" || argument == "-h") {
      PrintUsage(stdout);
      return 0;
    }
    // --files is capped at 100000 so the cast to int is exact; counts below the minimum still
    // parse here and are then refused by BuildDemoWorld. --seed takes any 64-bit value.
    if (argument == "--files" || argument == "--seed") {
      unsigned long long value = 0;
      if (i + 1 >= argc ||
          !ParseNumber(argv[i + 1], argument == "--files" ? 100000 : ~0ull, value)) {
        std::fprintf(stderr, "vestra-demo-world: %s needs a number\n", argv[i]);
        return 2;
      }
      // Skips the value just consumed so it is not taken as the folder.
      ++i;
      if (argument == "--files") {
        options.gameFiles = static_cast<int>(value);
      } else {
        options.seed = value;
      }
      continue;
    }
    if (argument == "--updater") {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "vestra-demo-world: --updater needs a file\n");
        return 2;
      }
      options.updater = argv[++i];
      continue;
    }
    // Any other argument starting with a dash, a lone "-" included, is treated as an option and
    // never as a folder.
    if (!argument.empty() && argument[0] == '-') {
      std::fprintf(stderr, "vestra-demo-world: unknown option '%s'\n", argv[i]);
      PrintUsage(stderr);
      return 2;
    }
    // Options may come before or after the folder, but a second non-option argument is refused.
    if (!folderArgument.empty()) {
      std::fprintf(stderr, "vestra-demo-world: only one folder may be given\n");
      return 2;
    }
    folderArgument = argv[i];
  }
  if (folderArgument.empty()) {
    PrintUsage(stderr);
    return 2;
  }

  // Made absolute so the printed summary shows full paths whatever the working directory.
  const std::filesystem::path folder = std::filesystem::absolute(folderArgument);
  demo_world::Summary summary;
  std::string error;
  if (!demo_world::BuildDemoWorld(folder, options, summary, error)) {
    std::fprintf(stderr, "vestra-demo-world: %s\n", error.c_str());
    return 1;
  }
  const std::string root = folder.string();
  std::printf("demo world in %s\n", root.c_str());
  std::printf("  game     %s/%s/%s (%d package files, %llu bytes)\n", root.c_str(),
              demo_world::kGameFolder, demo_world::kLauncher, summary.gameFiles,
              static_cast<unsigned long long>(summary.gameBytes));
  std::printf("  server   %s/%s/ (PACKHASH, packs in %s and %s)\n", root.c_str(),
              demo_world::kServerFolder, demo_world::kPackFolder, demo_world::kFallbackFolder);
  // Each pack line shows the pack's digest and how many game files it replaces and adds; the
  // revision line below does the same for the first pack's second revision.
  for (const auto& pack : summary.packs) {
    std::printf("    %-20s md5 %s, replaces %d files, adds %d\n", pack.fileName.c_str(),
                pack.md5.c_str(), pack.replacedFiles, pack.addedFiles);
  }
  std::printf("  revision %s/%s/ (PACKHASH and %s%s md5 %s, replaces %d files, adds %d)\n",
              root.c_str(), demo_world::kRevisionTwoFolder, demo_world::kPackFolder,
              summary.revisionTwo.fileName.c_str(), summary.revisionTwo.md5.c_str(),
              summary.revisionTwo.replacedFiles, summary.revisionTwo.addedFiles);
  std::printf("  page     %s/%s/Clothes/ClothesChange.aspx (catalogue clothes.json, %d pictures)\n",
              root.c_str(), demo_world::kServerFolder, summary.outfitPictures);
  // The request holds one entry per pack, so the pack count is the swap count.
  std::printf("  request  %s/%s (%zu swaps)\n", root.c_str(), demo_world::kRequestFile,
              summary.packs.size());
  std::printf("  home     %s/%s/ (program folder)\n", root.c_str(), demo_world::kHomeFolder);
  return 0;
}
