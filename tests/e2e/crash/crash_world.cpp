/*
 * Builds the deterministic world the crash harness runs in, and snapshots folders into maps from
 * path to bytes. BuildCrashWorld draws every byte from one seeded generator, writes 360 original
 * game files, then writes three zip packs into the program folder. While writing the packs it
 * builds three texts: the download record, the PACKHASH index and the JSON request. The same seed
 * always yields the same world because the generator is consumed in a fixed order. packEntries and
 * listedNames record the sizes the harness uses to bound kill steps.
 */
#include "crash_world.h"

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>
#include <vector>

#include "demo_world/zip_writer.h"

namespace crash_harness {
namespace {

namespace fs = std::filesystem;

// Game files go below this path inside the world root.
constexpr const char* kCookedFolder = "game/contents/Local/TENCENT/CHINESES/CookedPC";
// Files with indices 0 to 299 sit at the top of the cooked folder, and indices 300 to 359 go in
// sub/.
constexpr int kTopLevelFiles = 300;
constexpr int kSubFolderFiles = 60;

class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  // Each call advances the state by a fixed increment and mixes it with shifts and multiplies, so
  // a seed fixes the whole sequence.
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // The limit must be nonzero, because a zero limit would be a modulo by zero. Results lie in 0 to
  // limit-1.
  uint64_t Below(uint64_t limit) { return Next() % limit; }

 private:
  uint64_t state_;
};

std::string Bytes(Random& random, const std::string& header) {
  std::string bytes = header;
  // For example, the 19-byte header "ORIGINAL g0000.upk\n" gives a total length between 83 and
  // 2130 bytes.
  const std::size_t size = header.size() + 64 + random.Below(2048);
  while (bytes.size() < size) {
    // Only the low byte of each draw is kept.
    bytes += static_cast<char>(random.Next());
  }
  return bytes;
}

std::string GameFileName(int index) {
  char name[32];
  // The sub-folder files keep their global index in the name, so they run from sub/g0300.upk to
  // sub/g0359.upk.
  if (index < kTopLevelFiles) {
    std::snprintf(name, sizeof name, "g%04d.upk", index);
  } else {
    std::snprintf(name, sizeof name, "sub/g%04d.upk", index);
  }
  return name;
}

bool WriteFile(const fs::path& path, const std::string& bytes, std::string& error) {
  std::error_code ignored;
  fs::create_directories(path.parent_path(), ignored);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // The check comes after close so that it catches a failure in either the write or the flush.
  if (!out) {
    error = "cannot write " + path.string();
    return false;
  }
  return true;
}

struct PackPlan {
  const char* fileName;
  int id;
  const char* race;
  const char* gender;
  std::vector<std::string> names;
};

// Game files first..first+count-1 (wrapping), then the added names.
std::vector<std::string> Names(int first, int count, std::vector<std::string> added) {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) {
    // The index wraps at 360. For example, Names(350, 20, ...) gives files 350 to 359 and then 0
    // to 9.
    names.push_back(GameFileName((first + i) % (kTopLevelFiles + kSubFolderFiles)));
  }
  names.insert(names.end(), added.begin(), added.end());
  return names;
}

}  // namespace

FolderSnapshot SnapshotOf(const fs::path& folder) {
  FolderSnapshot snapshot;
  // Only regular files are recorded, with keys relative to the folder. The iterator throws if the
  // folder cannot be read.
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) {
      std::ifstream in(entry.path(), std::ios::binary);
      std::ostringstream bytes;
      bytes << in.rdbuf();
      snapshot[fs::relative(entry.path(), folder).string()] = std::move(bytes).str();
    }
  }
  return snapshot;
}

bool BuildCrashWorld(const fs::path& root, uint64_t seed, CrashWorld& world, std::string& error) {
  Random random(seed);
  // Resetting the world clears the counters, so a second build does not add to the counts of the
  // first.
  world = CrashWorld{};
  world.root = root;
  if (!WriteFile(world.launcher(), "launcher", error)) {
    return false;
  }
  for (int i = 0; i < kTopLevelFiles + kSubFolderFiles; ++i) {
    const std::string name = GameFileName(i);
    // Each header carries the file name, so no two original files are identical.
    if (!WriteFile(root / kCookedFolder / name, Bytes(random, "ORIGINAL " + name + "\n"), error)) {
      return false;
    }
  }
  // A: 240 entries; B shares 50 replaced and 5 added files with A; C is A's body again and
  // keeps 120 of A's files, some of them also B's.
  const std::vector<PackPlan> packs = {
      {"a.zip", 1, "human", "m", Names(0, 220, {"new_a0.upk", "new_ab0.upk", "sub/new_ab1.upk"})},
      {"b.zip", 2, "elf", "f", Names(170, 100, {"new_ab0.upk", "sub/new_ab1.upk", "new_b0.upk"})},
      {"c.zip", 3, "human", "m", Names(100, 160, {"new_ab0.upk", "new_c0.upk"})},
  };
  std::string downloads;
  std::string index = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<AddOnList>\r\n";
  std::string request = "[";
  std::set<std::string> listed;
  for (const PackPlan& pack : packs) {
    demo_world::ZipWriter zip;
    for (const std::string& name : pack.names) {
      // Entry bytes carry the pack name. A coin flip is passed as AddEntry's third argument.
      if (!zip.AddEntry(name, Bytes(random, "COSTUME " + std::string(pack.fileName) + "\n"),
                        random.Below(2) == 0)) {
        error = "zlib failed";
        return false;
      }
      // The set keeps each name once, however many packs share it.
      listed.insert(name);
    }
    // This sum counts shared names once per pack: 223 + 103 + 162 = 488.
    world.packEntries += static_cast<int>(pack.names.size());
    if (!WriteFile(world.home() / pack.fileName, zip.Finish(), error)) {
      return false;
    }
    const std::string id = std::to_string(pack.id);
    downloads += "<Cloth FileNAME=\"" + std::string(pack.fileName) + "\" Id=\"" + id +
                 "\" Name=\"n\" Gender=\"" + pack.gender + "\" Race=\"" + pack.race + "\"/>\r\n";
    // Index entries leave md5 and Folder empty.
    index += "<P FileNAME=\"" + std::string(pack.fileName) + "\" md5=\"\" Folder=\"\" " +
             "IsUnzip=\"0\"/>\r\n";
    // The separator goes in only once the array holds an object, that is, once the text is longer
    // than "[".
    request += std::string(request.size() > 1 ? ",\n" : "") + "{\"ModuleFileName\": \"" +
               pack.fileName + "\", \"ClothesInfoId\": " + id +
               ", \"FormClothesName\": \"from\", \"ToClothesName\": \"to\", \"Gender\": \"" +
               pack.gender + "\", \"Race\": \"" + pack.race + "\"}";
  }
  // The distinct names are game files 0 to 269 plus five added names, 275 in all.
  world.listedNames = static_cast<int>(listed.size());
  // The && chain stops at the first failed write, leaving that write's message in error.
  return WriteFile(world.home() / "usedcloth.data",
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<CONFIG>\r\n<DownloadList>\r\n" +
                       downloads + "</DownloadList>\r\n</CONFIG>\r\n",
                   error) &&
         WriteFile(world.home() / "PACKHASH", index + "</AddOnList>\r\n", error) &&
         WriteFile(world.request(), request + "]\n", error);
}

}  // namespace crash_harness
