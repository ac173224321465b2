#include "demo_world.h"

#include <cstdio>
#include <fstream>
#include <string_view>
#include <system_error>

#include "catalogue.h"
#include "support/crypto/file_md5.h"
#include "upgrade/service_names.h"
#include "zip_writer.h"

namespace demo_world {
namespace {

namespace fs = std::filesystem;

// One costume pack: who it is for, which outfit it changes, and the request that asks for it.
struct PackPlan {
  const char* fileName;
  int clothesId;
  const char* race;
  const char* gender;
  const char* formClothesName;
  const char* toClothesName;
};

// Texts in UTF-8, as the page sends them. Two races and both genders; every pack replaces its own
// game files and adds one new file.
constexpr PackPlan kPacks[] = {
    {"renzu_nan_0101.zip", 101, "人族", "男", "天命战袍", "紫霞仙衣"},
    {"lingzu_nv_0202.zip", 202, "灵族", "女", "流云裙", "月华装"},
    {"renzu_nv_0303.zip", 303, "人族", "女", "青衫", "赤焰甲"},
};

// SplitMix64: the same seed gives the same world on every machine.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  uint64_t Below(uint64_t limit) { return Next() % limit; }

 private:
  uint64_t state_;
};

// Mostly small package files, some medium, a few large, now and then an empty one.
std::size_t PackageSize(Random& random) {
  const uint64_t bucket = random.Below(100);
  if (bucket < 2) return 0;
  if (bucket < 62) return static_cast<std::size_t>(512 + random.Below(16 * 1024));
  if (bucket < 92) return static_cast<std::size_t>(16 * 1024 + random.Below(112 * 1024));
  return static_cast<std::size_t>(128 * 1024 + random.Below(384 * 1024));
}

// A package-like body: a readable header, then runs of random and repeated bytes so that deflate
// has something to do.
std::string PackageBytes(Random& random, std::size_t size, std::string_view header) {
  std::string bytes(header.substr(0, size));
  while (bytes.size() < size) {
    const std::size_t run = static_cast<std::size_t>(16 + random.Below(240));
    const bool repeated = random.Below(3) == 0;
    const char fill = static_cast<char>(random.Next());
    for (std::size_t i = 0; i < run && bytes.size() < size; ++i) {
      bytes += repeated ? fill : static_cast<char>(random.Next());
    }
  }
  return bytes;
}

std::string GameFileName(int index) {
  char name[32];
  std::snprintf(name, sizeof name, "%08d.upk", 10001 + index);
  return name;
}

bool WriteFile(const fs::path& path, std::string_view bytes, std::string& error) {
  std::error_code ignored;
  fs::create_directories(path.parent_path(), ignored);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    error = "cannot write " + path.string();
    return false;
  }
  return true;
}

bool PrepareFolder(const fs::path& folder, std::string& error) {
  std::error_code status;
  if (!fs::exists(folder, status)) {
    if (!fs::create_directories(folder, status)) {
      error = "cannot create " + folder.string() + ": " + status.message();
      return false;
    }
    return true;
  }
  if (!fs::is_directory(folder, status)) {
    error = folder.string() + " is not a folder";
    return false;
  }
  if (fs::is_empty(folder, status)) {
    return true;
  }
  if (!fs::exists(folder / kMarkerFile, status)) {
    error = folder.string() + " is not empty and holds no demo world; choose another folder";
    return false;
  }
  for (const char* part :
       {kGameFolder, kServerFolder, kHomeFolder, kRequestFile, kRevisionTwoFolder}) {
    fs::remove_all(folder / part, status);
    if (status) {
      error = "cannot remove " + (folder / part).string() + ": " + status.message();
      return false;
    }
  }
  return true;
}

std::string IndexEntry(const PackSummary& pack) {
  return "  <P FileNAME=\"" + pack.fileName + "\" md5=\"" + pack.md5 + "\" Folder=\"" +
         kPackFolder + "\" IsUnzip=\"0\" />\r\n";
}

constexpr std::string_view kIndexHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<AddOnList>\r\n";
constexpr std::string_view kIndexTail = "</AddOnList>\r\n";

std::string RequestJson() {
  std::string json = "[\n";
  bool first = true;
  for (const PackPlan& pack : kPacks) {
    json += first ? "" : ",\n";
    first = false;
    json += "  {\"ModuleFileName\": \"" + std::string(pack.fileName) +
            "\", \"ClothesInfoId\": " + std::to_string(pack.clothesId) +
            ", \"FormClothesName\": \"" + pack.formClothesName + "\", \"ToClothesName\": \"" +
            pack.toClothesName + "\", \"Gender\": \"" + pack.gender + "\", \"Race\": \"" +
            pack.race + "\"}";
  }
  return json + "\n]\n";
}

// The costume page's catalogue offers exactly the swaps of the packs.
bool WriteCostumePage(const fs::path& server, Summary& summary, std::string& error) {
  std::vector<CatalogueSwap> swaps;
  for (const PackPlan& pack : kPacks) {
    swaps.push_back({pack.fileName, pack.clothesId, pack.race, pack.gender, pack.formClothesName,
                     pack.toClothesName});
  }
  ServedFiles files;
  if (!MakeCatalogueFiles(swaps, files, error)) {
    return false;
  }
  for (const auto& [path, bytes] : files) {
    if (!WriteFile(server / path, bytes, error)) {
      return false;
    }
    summary.outfitPictures += path.ends_with(".png") ? 1 : 0;
  }
  return true;
}

// The version service's answers: where the pack index and the packs are, and the program's own
// module list. "{base}" is the server's address and "{md5:NAME}" the digest of that served file
// when asked, so the answers stay right when the files change.
std::string VersionServiceConfig(bool withUpdater) {
  std::string config = "; vestra-server's version service: one section per tool name\n";
  config += "[" + std::string(upgrade::kPackToolName) + "]\n";
  config += "ServiceKey = " + std::string(upgrade::kPackServiceKey) + "\n";
  config +=
      "ModuleListCfgFileURL = {base}PACKHASH\n"
      "ModuleListCfgFileMD5 = {md5:PACKHASH}\n"
      "ModuleFileDownBaseURL = {base}\n\n";
  config += "[" + std::string(upgrade::kProgramName) + "]\n";
  config += "ServiceKey = " + std::string(upgrade::kProgramServiceKey) + "\n";
  config += std::string("ModuleListCfgFileURL = {base}") + kToolFolder + "ToolUp.key\n" +
            "ModuleListCfgFileMD5 = {md5:" + kToolFolder + "ToolUp.key}\n" +
            "ModuleFileDownBaseURL = {base}" + kToolFolder + "\n" + "UpdateExeURL = {base}" +
            kToolFolder + "ToolUpdater.exe\n" + "UpgradeLogURL = {base}" + kToolFolder +
            "upgrade.txt\n" + "UpgradeMode = 1\n";
  if (withUpdater) {
    config += std::string("UpdateExeMD5 = {md5:") + kToolFolder + "ToolUpdater.exe}\n";
  }
  return config;
}

// Writes a pack of the plan replacing the named game files and adding its own new file, to the
// pack folder and the fallback folder of root. The replacing entries' bytes start with
// "<revision> <pack> <file>", the added file's with "<revision's added mark> <file>".
struct RevisionMarks {
  const char* replaced;
  const char* added;
};
constexpr RevisionMarks kRevisionOne{"COSTUME", "ADDED"};
constexpr RevisionMarks kRevisionTwo{"COSTUME-R2", "ADDED-R2"};

bool WritePack(const fs::path& root, const PackPlan& plan, const std::vector<std::string>& names,
               const RevisionMarks& marks, Random& random, PackSummary& pack, std::string& error) {
  pack = PackSummary{};
  pack.fileName = plan.fileName;
  ZipWriter zip;
  for (std::size_t j = 0; j < names.size(); ++j) {
    const std::string body =
        PackageBytes(random, PackageSize(random) + 64,
                     std::string(marks.replaced) + " " + plan.fileName + " " + names[j] + "\n");
    // One stored entry per pack, the rest deflated, so both kinds are met.
    if (!zip.AddEntry(names[j], body, j != 1)) {
      error = "zlib failed";
      return false;
    }
    ++pack.replacedFiles;
  }
  const std::string added = "vestra_demo_" + std::to_string(plan.clothesId) + ".upk";
  if (!zip.AddEntry(
          added, PackageBytes(random, 4096, std::string(marks.added) + " " + added + "\n"), true)) {
    error = "zlib failed";
    return false;
  }
  ++pack.addedFiles;
  const std::string archive = zip.Finish();
  const fs::path packPath = root / kPackFolder / plan.fileName;
  if (!WriteFile(packPath, archive, error) ||
      !WriteFile(root / kFallbackFolder / plan.fileName, archive, error)) {
    return false;
  }
  pack.md5 = support::FileMd5(packPath.string());
  return true;
}

}  // namespace

bool BuildDemoWorld(const fs::path& folder, const Options& options, Summary& summary,
                    std::string& error) {
  if (options.gameFiles < kMinimumGameFiles) {
    error = "a demo world needs at least " + std::to_string(kMinimumGameFiles) + " game files";
    return false;
  }
  if (!PrepareFolder(folder, error) ||
      !WriteFile(folder / kMarkerFile, "vestra demo world\n", error)) {
    return false;
  }
  Random random(options.seed);
  summary = Summary{};

  const fs::path game = folder / kGameFolder;
  if (!WriteFile(game / kLauncher, "MZ placeholder for the game launcher\n", error)) {
    return false;
  }
  const fs::path cooked = game / kCookedFolder;
  for (int i = 0; i < options.gameFiles; ++i) {
    const std::size_t size = PackageSize(random);
    const std::string name = GameFileName(i);
    if (!WriteFile(cooked / name, PackageBytes(random, size, "ORIGINAL " + name + "\n"), error)) {
      return false;
    }
    ++summary.gameFiles;
    summary.gameBytes += size;
  }

  const fs::path server = folder / kServerFolder;
  // Packs take every third of 30 evenly spread game files, each pack its own residue, so that no
  // two packs replace the same file.
  const int step = options.gameFiles / kMinimumGameFiles;
  std::vector<std::vector<std::string>> packEntries;
  for (int p = 0; p < static_cast<int>(std::size(kPacks)); ++p) {
    const PackPlan& plan = kPacks[p];
    std::vector<std::string> names;
    for (int j = 0; j < 5 + p; ++j) {
      names.push_back(GameFileName((p + 3 * j) * step));
    }
    PackSummary pack;
    if (!WritePack(server, plan, names, kRevisionOne, random, pack, error)) {
      return false;
    }
    packEntries.push_back(std::move(names));
    summary.packs.push_back(pack);
  }
  std::string index(kIndexHead);
  for (const PackSummary& pack : summary.packs) {
    index += IndexEntry(pack);
  }
  index += kIndexTail;

  // Revision 2 of the first pack: new bytes for each entry, and the last game file, which lies
  // beyond every pack's files, as a new entry.
  std::vector<std::string> revisionTwoNames = packEntries.front();
  revisionTwoNames.push_back(GameFileName(options.gameFiles - 1));
  const fs::path revisionTwo = folder / kRevisionTwoFolder;
  if (!WritePack(revisionTwo, kPacks[0], revisionTwoNames, kRevisionTwo, random,
                 summary.revisionTwo, error)) {
    return false;
  }
  std::string revisionTwoIndex(kIndexHead);
  revisionTwoIndex += IndexEntry(summary.revisionTwo);
  for (std::size_t p = 1; p < summary.packs.size(); ++p) {
    revisionTwoIndex += IndexEntry(summary.packs[p]);
  }
  revisionTwoIndex += kIndexTail;
  if (!WriteFile(revisionTwo / "PACKHASH", revisionTwoIndex, error)) {
    return false;
  }

  const std::string request = RequestJson();
  if (!WriteFile(server / "PACKHASH", index, error) ||
      !WriteFile(server / kRequestFile, request, error) ||
      !WriteCostumePage(server, summary, error) ||
      !WriteFile(folder / kRequestFile, request, error) ||
      !WriteFile(server / kServiceConfigFile, VersionServiceConfig(!options.updater.empty()),
                 error) ||
      // The program's module list: nothing to upgrade yet.
      !WriteFile(server / kToolFolder / "ToolUp.key",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<AddOnList>\r\n</AddOnList>\r\n",
                 error)) {
    return false;
  }
  std::error_code status;
  if (!options.updater.empty()) {
    fs::copy_file(options.updater, server / kToolFolder / "ToolUpdater.exe",
                  fs::copy_options::overwrite_existing, status);
    if (status) {
      error = "cannot copy the updater " + options.updater.string() + ": " + status.message();
      return false;
    }
  }
  fs::create_directories(folder / kHomeFolder, status);
  if (status) {
    error = "cannot create " + (folder / kHomeFolder).string() + ": " + status.message();
    return false;
  }
  return true;
}

}  // namespace demo_world
