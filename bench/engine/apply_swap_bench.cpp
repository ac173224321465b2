// Apply and restore of a costume pack through vestra-cli (the engine as the user runs it, the
// pack already downloaded) against "unzip -o -q" of the same pack into a copy of the same
// cooked-package folder, in one run, for two shapes of game folder:
//   flat:    one folder of 20,000 package files, a pack of 2,000 entries (1,900 replace game
//            files, 100 add new ones), as the game keeps its packages;
//   folders: 20 folders of 500 files, a pack of 10,000 entries replacing every one of them (the
//            largest pack the engine accepts), every file getting its backup.
// Each round starts from a fresh copy of the game; apply, unzip and restore each run as their
// own process after a sync; the median wall time of the rounds counts. The first round checks
// that restore gave back every original byte. Targets: apply at most 1.2 x unzip for the pack of
// 10,000 entries, at most 1.5 x for the flat folder.
//
// Usage: bench_apply_swap <work folder> <vestra-cli> [rounds]

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/bench_results.h"
#include "common/median.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kCookedSuffix = "game/contents/Local/TENCENT/CHINESES/CookedPC/";
constexpr const char* kLauncherSuffix = "game/tcls/launcher.exe";
constexpr const char* kPackName = "BenchCostume.zip";
struct Shape {
  const char* name;
  int folders;         // 0: every file in the cooked-package folder itself
  int filesPerFolder;  // game files in each folder
  int replacedEvery;   // every n-th game file is in the pack ...
  int replaced;        // ... up to this many
  int added;           // pack entries the game does not have
  double targetRatio;  // apply's wall time against unzip's
};

constexpr Shape kShapes[] = {
    {"flat", 0, 20000, 10, 1900, 100, 1.5},
    {"folders", 20, 500, 1, 10000, 0, 1.2},
};

uint32_t NextRandom(uint32_t& state) {
  state = state * 1664525u + 1013904223u;
  return state;
}

// Package-like bytes: a repeated header and random runs, so that deflate keeps about half.
std::string PackageBytes(std::size_t size, uint32_t seed) {
  std::string bytes;
  bytes.reserve(size);
  while (bytes.size() < size) {
    bytes += "\xC1\x83\x2A\x9E package export table ";
    for (int i = 0; i < 8; ++i) {
      bytes.push_back(static_cast<char>(NextRandom(seed) >> 24));
    }
  }
  bytes.resize(size);
  return bytes;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

bool Shell(const std::string& command) {
  const int status = std::system(command.c_str());
  return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string RelativeName(const Shape& shape, int folder, int file) {
  const std::string base = "CostumeMesh_" + std::to_string(100000 + folder * 1000 + file) + ".upk";
  return shape.folders == 0 ? base : "Folder" + std::to_string(folder) + "/" + base;
}

// The program folder, the game and the pack of one shape, made once under work/<shape>/base.
bool MakeWorldOnce(const Shape& shape, const fs::path& base, int& entries) {
  const fs::path done = base / "complete";
  const fs::path staging = base.parent_path() / "staging";
  std::vector<std::string> packNames;
  const int folders = std::max(shape.folders, 1);
  for (int folder = 0; folder < folders; ++folder) {
    for (int file = 0; file < shape.filesPerFolder; ++file) {
      if (file % shape.replacedEvery == 0 && static_cast<int>(packNames.size()) < shape.replaced) {
        packNames.push_back(RelativeName(shape, folder, file));
      }
    }
  }
  for (int added = 0; added < shape.added; ++added) {
    packNames.push_back(RelativeName(shape, 99, added));
  }
  entries = static_cast<int>(packNames.size());
  if (fs::exists(done)) {
    return true;
  }
  std::printf("making the %s world under %s ...\n", shape.name, base.c_str());
  std::fflush(stdout);
  fs::remove_all(base);
  fs::remove_all(staging);
  uint32_t seed = 2027;
  for (int folder = 0; folder < folders; ++folder) {
    for (int file = 0; file < shape.filesPerFolder; ++file) {
      WriteFile(base / kCookedSuffix / RelativeName(shape, folder, file),
                PackageBytes(256 + NextRandom(seed) % 1024, seed));
    }
  }
  WriteFile(base / kLauncherSuffix, "launcher");
  for (const std::string& name : packNames) {
    WriteFile(staging / name, PackageBytes(2048 + NextRandom(seed) % 14336, seed));
  }
  const fs::path pack = base / "home/packs" / kPackName;
  fs::create_directories(pack.parent_path());
  std::ofstream list(base.parent_path() / "names.txt");
  for (const std::string& name : packNames) {
    list << name << "\n";
  }
  list.close();
  if (!Shell("cd " + Quoted(staging) + " && zip -q -X -D " + Quoted(pack) + " -@ < " +
             Quoted(base.parent_path() / "names.txt"))) {
    return false;
  }
  fs::remove_all(staging);
  // The pack is already downloaded: the index names it and the state file records it.
  WriteFile(base / "home/PACKHASH",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<AddOnList>\r\n<P FileNAME=\"" +
                std::string(kPackName) + "\" md5=\"\" Folder=\"packs/\" IsUnzip=\"0\"/>\r\n" +
                "</AddOnList>\r\n");
  WriteFile(base / "home/usedcloth.data",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<CONFIG>\r\n<DownloadList>\r\n"
            "<Cloth FileNAME=\"" +
                std::string(kPackName) +
                "\" Id=\"7001\" Name=\"Bench\" Gender=\"1\" Race=\"1\"/>\r\n</DownloadList>\r\n"
                "</CONFIG>\r\n");
  WriteFile(base / "request.json",
            "[{\"ModuleFileName\":\"" + std::string(kPackName) +
                "\",\"ClothesInfoId\":7001,\"FormClothesName\":\"From\","
                "\"ToClothesName\":\"Bench\",\"Gender\":\"1\",\"Race\":\"1\"}]");
  WriteFile(done, "");
  return true;
}

struct Timing {
  double seconds = -1;
  long peakKib = 0;
};

// Runs a command as its own process under /usr/bin/time, after a sync so that writing back
// the previous step's files does not land on it.
Timing Timed(const std::string& command, const fs::path& timeFile) {
  Shell("sync");
  const auto start = std::chrono::steady_clock::now();
  const bool ok = Shell("/usr/bin/time -f %M -o " + Quoted(timeFile) + " " + command);
  const auto stop = std::chrono::steady_clock::now();
  Timing timing;
  if (ok) {
    timing.seconds = std::chrono::duration<double>(stop - start).count();
    std::ifstream(timeFile) >> timing.peakKib;
  }
  return timing;
}

struct Rounds {
  std::vector<double> apply;
  std::vector<double> unzip;
  std::vector<double> restore;
  long applyPeakKib = 0;
};

bool RunShape(const Shape& shape, const fs::path& work, const std::string& cli, int rounds,
              Rounds& measured) {
  const fs::path base = work / shape.name / "base";
  int entries = 0;
  if (!MakeWorldOnce(shape, base, entries)) {
    std::fprintf(stderr, "cannot make the %s world\n", shape.name);
    return false;
  }
  const fs::path run = work / shape.name / "run";
  const fs::path unzipCopy = work / shape.name / "unzip-copy";
  const std::string options = " --quiet --home " + Quoted(run / "home/") + " --game " +
                              Quoted(run / kLauncherSuffix) +
                              " --download-base http://127.0.0.1:9/ ";
  const fs::path timeFile = work / "time.txt";
  std::printf("%s: %d entries into %s\n", shape.name, entries,
              shape.folders == 0 ? "one folder of 20,000 files" : "20 folders of 500 files");
  for (int round = 1; round <= rounds; ++round) {
    fs::remove_all(run);
    fs::remove_all(unzipCopy);
    if (!Shell("cp -a " + Quoted(base) + " " + Quoted(run)) ||
        !Shell("cp -a " + Quoted(base / kCookedSuffix) + " " + Quoted(unzipCopy))) {
      return false;
    }
    const Timing apply =
        Timed(Quoted(cli) + options + "apply " + Quoted(base / "request.json"), timeFile);
    const Timing unzip =
        Timed("unzip -o -q " + Quoted(base / "home/packs" / kPackName) + " -d " + Quoted(unzipCopy),
              timeFile);
    const Timing restore = Timed(Quoted(cli) + options + "restore", timeFile);
    if (apply.seconds < 0 || unzip.seconds < 0 || restore.seconds < 0) {
      std::fprintf(stderr, "%s: a run failed\n", shape.name);
      return false;
    }
    if (round == 1 && !Shell("diff -rq " + Quoted(base / "game") + " " + Quoted(run / "game"))) {
      std::fprintf(stderr, "%s: restore did not give back the original game\n", shape.name);
      return false;
    }
    std::printf("  round %d  apply %.3f s  unzip -o %.3f s  restore %.3f s\n", round, apply.seconds,
                unzip.seconds, restore.seconds);
    std::fflush(stdout);
    measured.apply.push_back(apply.seconds);
    measured.unzip.push_back(unzip.seconds);
    measured.restore.push_back(restore.seconds);
    measured.applyPeakKib = std::max(measured.applyPeakKib, apply.peakKib);
  }
  fs::remove_all(run);
  fs::remove_all(unzipCopy);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: %s <work folder> <vestra-cli> [rounds]\n", argv[0]);
    return 2;
  }
  const fs::path work = fs::absolute(argv[1]);
  const std::string cli = fs::absolute(argv[2]).string();
  const int rounds = argc == 4 ? std::max(1, std::atoi(argv[3])) : 3;
  fs::create_directories(work);
  std::vector<bench::ResultRow> rows;
  for (const Shape& shape : kShapes) {
    Rounds measured;
    if (!RunShape(shape, work, cli, rounds, measured)) {
      return 1;
    }
    const double apply = bench::Median(measured.apply);
    const double unzip = bench::Median(measured.unzip);
    const double restore = bench::Median(measured.restore);
    std::printf(
        "  %s, median of %d: apply %.3f s (peak %.1f MiB)  unzip -o %.3f s  restore %.3f s\n",
        shape.name, rounds, apply, measured.applyPeakKib / 1024.0, unzip, restore);
    const std::string workload =
        std::string("apply, ") +
        (shape.folders == 0 ? "2,000 entries into 20,000 files" : "10,000 entries with backups") +
        " (vestra-cli)";
    rows.push_back(
        {workload, "unzip -o", "wall time", apply / unzip, "x", "<=", shape.targetRatio});
    std::printf("  %-8s restore / unzip -o = %.2f\n", shape.name, restore / unzip);
  }
  return bench::WriteResults("apply_swap", rows) ? 0 : 1;
}
