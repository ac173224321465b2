// FileMd5 of a 256 MiB file against coreutils md5sum and openssl md5 on the same file, in one
// run. Each tool runs as its own process, in turn, five times; the median time counts. Our side
// runs this program again with "--digest", which also reports its peak resident memory.
// Targets: throughput at least 1.0 x md5sum, peak memory at most 16 MiB.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/bench_results.h"
#include "common/median.h"
#include "support/crypto/file_md5.h"

namespace {

constexpr std::uintmax_t kFileSize = 256u << 20;
constexpr int kRounds = 5;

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

void MakeFileOnce(const std::filesystem::path& path) {
  std::error_code error;
  if (std::filesystem::file_size(path, error) == kFileSize) {
    return;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::vector<char> chunk(1u << 20);
  for (std::uintmax_t written = 0; written < kFileSize; written += chunk.size()) {
    for (std::size_t i = 0; i < chunk.size(); ++i) {
      chunk[i] = static_cast<char>((written + i) * 2654435761u >> 13);
    }
    out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
  }
}

struct Tool {
  std::string name;
  std::string command;
  std::vector<double> seconds;
  std::string output;
};

// Runs the command, keeps its standard output, and returns the wall time in seconds.
double Run(const std::string& command, std::string& output) {
  const auto start = std::chrono::steady_clock::now();
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    return -1;
  }
  output.clear();
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
    output += buffer;
  }
  const int status = pclose(pipe);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return status == 0 ? seconds : -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--digest") {
    const std::string digest = support::FileMd5(argv[2]);
    std::printf("%s\n%ld\n", digest.c_str(), PeakResidentKib());
    return digest.empty() ? 1 : 0;
  }
  const std::filesystem::path file =
      std::filesystem::absolute(argc > 1 ? argv[1] : "file_md5_bench_256MiB.bin");
  MakeFileOnce(file);
  const std::string quoted = "'" + file.string() + "'";
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();

  std::vector<Tool> tools = {
      {"md5sum", "md5sum " + quoted, {}, {}},
      {"openssl md5", "openssl md5 -r " + quoted, {}, {}},
      {"FileMd5", "'" + self + "' --digest " + quoted, {}, {}},
  };
  for (int round = 0; round < kRounds; ++round) {
    for (Tool& tool : tools) {
      const double seconds = Run(tool.command, tool.output);
      if (seconds < 0) {
        (void)std::fprintf(stderr, "%s failed\n", tool.command.c_str());
        return 1;
      }
      tool.seconds.push_back(seconds);
    }
  }

  const std::string expected = tools[0].output.substr(0, 32);
  for (const Tool& tool : tools) {
    if (tool.output.substr(0, 32) != expected) {
      (void)std::fprintf(stderr, "%s disagrees: %s\n", tool.name.c_str(), tool.output.c_str());
      return 1;
    }
  }
  const double mib = static_cast<double>(kFileSize) / (1u << 20);
  for (const Tool& tool : tools) {
    const double median = bench::Median(tool.seconds);
    std::printf("%-12s %8.1f MiB/s (median of %d: %.3f s)\n", tool.name.c_str(), mib / median,
                kRounds, median);
  }
  const double ours = bench::Median(tools[2].seconds);
  const double vsMd5sum = bench::Median(tools[0].seconds) / ours;
  const double vsOpenSsl = bench::Median(tools[1].seconds) / ours;
  const long peakKib = std::stol(tools[2].output.substr(tools[2].output.find('\n') + 1));
  std::printf("FileMd5 throughput ratio vs openssl md5: %.2f\n", vsOpenSsl);
  const bool written = bench::WriteResults(
      "file_md5", {{"FileMd5 of 256 MiB", "md5sum", "throughput", vsMd5sum, "x", ">=", 1.0},
                   {"FileMd5 of 256 MiB", "", "peak memory", peakKib / 1024.0, "MiB", "<=", 16}});
  return written ? 0 : 1;
}
