// UnzipToFolder against "unzip -o -q" (Info-ZIP) and "bsdtar -xf" (libarchive) on the same
// archive, in one run: 2,000 deflated entries of mixed sizes in 20 folders, half compressible
// text and half random bytes, about 200 MiB in all, made once with the zip tool. Each tool
// extracts into a fresh empty folder as its own process, in turn, five times; the median wall
// time counts. Our side runs this program again with "--extract", which also reports its peak
// resident memory. Targets: wall time at most 0.8 x bsdtar's; peak memory at most 32 MiB.
//
// Usage: bench_unzip_to_folder <work folder>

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
#include "support/zip/unzip_to_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr int kEntries = 2000;
constexpr int kFolders = 20;
constexpr int kRounds = 5;
constexpr double kTargetArchiveBytes = 200.0 * (1 << 20);
// Roughly what deflate leaves of the generated text.
constexpr double kTextShare = 0.12;

// Peak resident memory of this process in KiB, from the kernel's record.
long PeakResidentKib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) {
      return std::stol(line.substr(6));
    }
  }
  return -1;
}

uint32_t NextRandom(uint32_t& state) {
  state = state * 1664525u + 1013904223u;
  return state;
}

std::string RandomContent(std::size_t size, uint32_t seed) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i + 4 <= size; i += 4) {
    const uint32_t value = NextRandom(seed) ^ (seed >> 7);
    bytes[i] = static_cast<char>(value);
    bytes[i + 1] = static_cast<char>(value >> 8);
    bytes[i + 2] = static_cast<char>(value >> 16);
    bytes[i + 3] = static_cast<char>(value >> 24);
  }
  return bytes;
}

std::string TextContent(std::size_t size, uint32_t seed) {
  std::string text;
  text.reserve(size + 128);
  while (text.size() < size) {
    const uint32_t value = NextRandom(seed);
    text += "mesh " + std::to_string(value % 5000) + " bone " + std::to_string((value >> 12) % 97) +
            " material costume_" + std::to_string((value >> 20) % 31) + ".upk\n";
  }
  text.resize(size);
  return text;
}

// Mixed sizes: mostly small files, a quarter medium, a few large, scaled to the archive size.
std::vector<std::size_t> EntrySizes() {
  uint32_t seed = 2026;
  std::vector<double> raw;
  double expectedArchive = 0;
  for (int i = 0; i < kEntries; ++i) {
    const uint32_t pick = NextRandom(seed) % 100;
    const double base = pick < 70   ? 4096.0 + NextRandom(seed) % 61440
                        : pick < 95 ? 65536.0 + NextRandom(seed) % 458752
                                    : 1048576.0 + NextRandom(seed) % 3145728;
    raw.push_back(base);
    expectedArchive += i % 2 == 0 ? base : base * kTextShare;
  }
  const double scale = kTargetArchiveBytes / expectedArchive;
  std::vector<std::size_t> sizes;
  for (const double size : raw) {
    sizes.push_back(static_cast<std::size_t>(size * scale));
  }
  return sizes;
}

// Runs the command under /usr/bin/time after writing back earlier output, keeps its standard
// output, and returns its wall time in seconds; cpuSeconds gets its user plus system time.
double Run(const std::string& command, const fs::path& timeFile, std::string& output,
           double& cpuSeconds) {
  std::system("sync");
  const std::string timed = "/usr/bin/time -f '%U %S' -o '" + timeFile.string() + "' " + command;
  const auto start = std::chrono::steady_clock::now();
  std::FILE* pipe = popen(timed.c_str(), "r");
  if (pipe == nullptr) {
    return -1;
  }
  output.clear();
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
    output += buffer;
  }
  const int status = pclose(pipe);
  const auto stop = std::chrono::steady_clock::now();
  double user = 0;
  double system = 0;
  std::ifstream(timeFile) >> user >> system;
  cpuSeconds = user + system;
  if (status != 0) {
    return -1;
  }
  return std::chrono::duration<double>(stop - start).count();
}

bool MakeArchiveOnce(const fs::path& work, const fs::path& archive) {
  if (fs::exists(archive)) {
    return true;
  }
  const fs::path source = work / "source";
  fs::remove_all(source);
  const std::vector<std::size_t> sizes = EntrySizes();
  for (int i = 0; i < kEntries; ++i) {
    const fs::path folder = source / ("pack" + std::to_string(i % kFolders));
    fs::create_directories(folder);
    const std::string name = "entry" + std::to_string(i) + (i % 2 == 0 ? ".bin" : ".txt");
    std::ofstream out(folder / name, std::ios::binary);
    const std::string content =
        i % 2 == 0 ? RandomContent(sizes[i], 77u + i) : TextContent(sizes[i], 91u + i);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
  }
  std::printf("building %s with zip ...\n", archive.c_str());
  std::fflush(stdout);
  const std::string command = "cd '" + source.string() + "' && zip -q -r '" +
                              (archive.string() + ".part") +
                              "' pack0 pack1 pack2 pack3 pack4 "
                              "pack5 pack6 pack7 pack8 pack9 pack10 pack11 pack12 pack13 pack14 "
                              "pack15 pack16 pack17 pack18 pack19";
  if (std::system(command.c_str()) != 0) {
    return false;
  }
  fs::rename(archive.string() + ".part", archive);
  fs::remove_all(source);
  return true;
}

struct Tool {
  std::string name;
  std::string command;
  std::vector<double> seconds;
  std::vector<double> cpuSeconds;
  long peakKib = 0;
};

int Extract(const char* archive, const char* folder) {
  if (!support::UnzipToFolder(archive, folder)) {
    std::fprintf(stderr, "UnzipToFolder failed\n");
    return 1;
  }
  std::printf("%ld\n", PeakResidentKib());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--extract") {
    return Extract(argv[2], argv[3]);
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <work folder>\n", argv[0]);
    return 2;
  }
  const fs::path work = fs::absolute(argv[1]);
  fs::create_directories(work);
  const fs::path archive = work / "bench-2000-entries.zip";
  if (!MakeArchiveOnce(work, archive)) {
    std::fprintf(stderr, "cannot build the archive\n");
    return 1;
  }
  const fs::path output = work / "out";
  const std::string self = fs::canonical("/proc/self/exe").string();
  std::vector<Tool> tools = {
      {"UnzipToFolder",
       "'" + self + "' --extract '" + archive.string() + "' '" + output.string() + "'",
       {},
       {},
       0},
      {"unzip -o -q",
       "unzip -o -q '" + archive.string() + "' -d '" + output.string() + "'",
       {},
       {},
       0},
      {"bsdtar -xf",
       "bsdtar -xf '" + archive.string() + "' -C '" + output.string() + "'",
       {},
       {},
       0},
  };
  std::printf("archive: %s, %.1f MiB, %d entries\n", archive.c_str(),
              static_cast<double>(fs::file_size(archive)) / (1 << 20), kEntries);
  for (int round = 0; round < kRounds; ++round) {
    for (Tool& tool : tools) {
      fs::remove_all(output);
      fs::create_directories(output);
      std::string printed;
      double cpuSeconds = 0;
      const double seconds = Run(tool.command, work / "time.txt", printed, cpuSeconds);
      if (seconds < 0) {
        std::fprintf(stderr, "%s failed\n", tool.name.c_str());
        return 1;
      }
      std::printf("round %d  %-14s %.3f s  (cpu %.3f s)\n", round + 1, tool.name.c_str(), seconds,
                  cpuSeconds);
      tool.seconds.push_back(seconds);
      tool.cpuSeconds.push_back(cpuSeconds);
      if (&tool == &tools[0]) {
        tool.peakKib = std::max(tool.peakKib, std::stol(printed));
      }
    }
  }
  fs::remove_all(output);
  std::printf("\nmedian of %d:\n", kRounds);
  for (const Tool& tool : tools) {
    std::printf("  %-14s %.3f s  (cpu %.3f s)\n", tool.name.c_str(), bench::Median(tool.seconds),
                bench::Median(tool.cpuSeconds));
  }
  const double ours = bench::Median(tools[0].seconds);
  const std::string workload = "UnzipToFolder of 200 MiB / 2,000 entries";
  return bench::WriteResults(
             "unzip_to_folder",
             {{workload, "bsdtar -xf", "wall time", ours / bench::Median(tools[2].seconds), "x",
               "<=", 0.8},
              {workload, "unzip -o", "wall time", ours / bench::Median(tools[1].seconds), "x",
               "<=", 1.0},
              {workload, "", "peak memory", tools[0].peakKib / 1024.0, "MiB", "<=", 32}})
             ? 0
             : 1;
}
