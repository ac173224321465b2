// Download throughput from nginx on loopback: our client with the block pause off against
// `curl -s -o` in the same run, then the rate with the default pause on a smaller file.
//
//   net_download_bench [size in MiB, default 512] [paused size in MiB, default 4]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/bench_results.h"
#include "common/median.h"
#include "net/http_download.h"
#include "platform/sockets.h"
#include "support/loopback.h"

namespace {

namespace fs = std::filesystem;

// The folder name is joined to file names with no separator added, so it has to end with one.
const std::string kFolder = VESTRA_BENCH_FOLDER;
constexpr size_t kMiB = 1024 * 1024;

using testing_support::FreeLoopbackPort;
using testing_support::WaitUntilListening;

// One MiB block is filled once from a linear congruential sequence, then written again and again,
// so every MiB of the file is the same bytes. The last write is cut to what remains, so the size
// need not be a whole number of MiB: 2.5 MiB writes 1, 1 and then 0.5 MiB.
void WriteFile(const std::string& path, size_t size) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  std::vector<char> block(kMiB);
  uint32_t state = 7;
  for (char& byte : block) {
    state = state * 1103515245 + 12345;
    byte = static_cast<char>(state >> 16);
  }
  for (size_t written = 0; written < size; written += block.size()) {
    file.write(block.data(), static_cast<std::streamsize>(std::min(block.size(), size - written)));
  }
}

// The prefix, config and error log all point into kFolder; extra is appended as is, so " -s stop"
// stops the server named by the pid file that StartNginx's config sets.
std::string NginxCommand(const std::string& extra) {
  return "/usr/sbin/nginx -p " + kFolder + " -c " + kFolder + "nginx.conf -e " + kFolder +
         "error.log" + extra;
}

// The config daemonizes nginx with one worker, listens only on the loopback port and serves www as
// the root, so "/big.bin" is www/big.bin. Its temp paths all sit under tmp. Start counts as done
// only when the command exits 0 and WaitUntilListening reports the port.
bool StartNginx(uint16_t port) {
  std::ofstream config(kFolder + "nginx.conf");
  config << "daemon on;\nmaster_process on;\nuser root;\nworker_processes 1;\n"
         << "pid " << kFolder << "nginx.pid;\nerror_log " << kFolder << "error.log;\n"
         << "events { worker_connections 64; }\nhttp {\n  access_log off;\n  sendfile on;\n"
         << "  client_body_temp_path " << kFolder << "tmp/body;\n"
         << "  proxy_temp_path " << kFolder << "tmp/proxy;\n"
         << "  fastcgi_temp_path " << kFolder << "tmp/fastcgi;\n"
         << "  uwsgi_temp_path " << kFolder << "tmp/uwsgi;\n"
         << "  scgi_temp_path " << kFolder << "tmp/scgi;\n"
         << "  server { listen 127.0.0.1:" << port << "; root " << kFolder << "www; }\n}\n";
  config.close();
  return std::system(NginxCommand("").c_str()) == 0 && WaitUntilListening(port);
}

// The time is returned whether or not the run succeeded; success comes back through ok, so a
// failed run still adds a figure to the rounds.
double Seconds(const std::function<bool()>& run, bool& ok) {
  auto start = std::chrono::steady_clock::now();
  ok = run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  size_t sizeMiB = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 512;
  size_t pausedMiB = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 4;
  fs::create_directories(kFolder + "www");
  fs::create_directories(kFolder + "tmp");
  fs::create_directories(kFolder + "out");
  WriteFile(kFolder + "www/big.bin", sizeMiB * kMiB);
  WriteFile(kFolder + "www/paused.bin", pausedMiB * kMiB);
  uint16_t port = FreeLoopbackPort();
  if (!StartNginx(port)) {
    std::fprintf(stderr, "nginx did not start; see %serror.log\n", kFolder.c_str());
    return 1;
  }
  std::string base = "http://127.0.0.1:" + std::to_string(port) + "/";
  std::string ours = kFolder + "out/ours.bin";
  std::string curls = kFolder + "out/curl.bin";
  // Succeeds only when curl exits 0 and the file has exactly the served size, so a cut-short
  // transfer counts as a failure.
  auto runCurl = [&] {
    return std::system(("curl -s -o " + curls + " " + base + "big.bin").c_str()) == 0 &&
           fs::file_size(curls) == sizeMiB * kMiB;
  };
  // With m_blockPause at 0 the client runs without its pause; success needs kComplete and the full
  // size on disk.
  auto runOurs = [&] {
    CHttpDownload download;
    download.m_blockPause = 0;
    return download.Download(base + "big.bin", 1, ours) == CHttpDownload::kComplete &&
           fs::file_size(ours) == sizeMiB * kMiB;
  };

  // Alternate the two and take the median of five, so page cache and scheduling even out.
  constexpr int kRounds = 5;
  bool ok = true;
  bool runOk = false;
  std::vector<double> curlSeconds;
  std::vector<double> oursSeconds;
  // curl goes first in every round. One failure clears ok for good, but the rounds still run to
  // the end.
  for (int round = 0; round < kRounds; ++round) {
    curlSeconds.push_back(Seconds(runCurl, runOk));
    ok = ok && runOk;
    oursSeconds.push_back(Seconds(runOurs, runOk));
    ok = ok && runOk;
  }
  // Rate is MiB over the median seconds: 512 MiB in a median of 0.5 s gives 1024 MiB/s.
  const double curlRate = static_cast<double>(sizeMiB) / bench::Median(curlSeconds);
  const double oursRate = static_cast<double>(sizeMiB) / bench::Median(oursSeconds);
  std::printf("file %zu MiB from nginx on loopback, median of %d\n", sizeMiB, kRounds);
  std::printf("curl -s -o          : %8.1f MiB/s\n", curlRate);
  std::printf("CHttpDownload pause 0: %8.1f MiB/s\n", oursRate);

  // A single timed run with the client's default settings. It is only printed and never reaches
  // the results file.
  double paused = Seconds(
      [&] {
        CHttpDownload download;
        return download.Download(base + "paused.bin", 1, kFolder + "out/paused.bin") ==
               CHttpDownload::kComplete;
      },
      runOk);
  ok = ok && runOk;
  std::printf("CHttpDownload pause 10 ms (default), %zu MiB: %.2f MiB/s (%.3f s)\n", pausedMiB,
              static_cast<double>(pausedMiB) / paused, paused);

  // nginx is stopped before the downloaded and served files are removed; the config and error log
  // stay.
  int stopped = std::system(NginxCommand(" -s stop").c_str());
  fs::remove_all(kFolder + "out");
  fs::remove(kFolder + "www/big.bin");
  fs::remove(kFolder + "www/paused.bin");
  // Returning here writes no results file, so the summary lists this benchmark as missing.
  if (!ok || stopped != 0) {
    std::fprintf(stderr, "a download failed or nginx did not stop\n");
    return 1;
  }
  // Ours over curl: 900 against 1000 MiB/s gives 0.9, which misses the target of 1.0.
  return bench::WriteResults("download",
                             {{"CHttpDownload of 512 MiB from nginx, pause 0", "curl -s -o",
                               "throughput", oursRate / curlRate, "x", ">=", 1.0}})
             ? 0
             : 1;
}
