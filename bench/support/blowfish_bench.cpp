// Blowfish ECB encipherment of 64 MiB: our cipher against OpenSSL's BF_ecb_encrypt, in one run.
// Prints the throughput ratio (ours / OpenSSL); the target is at least 0.8.

// The BF_* interface is deprecated in OpenSSL 3 but is the peer we measure against.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <benchmark/benchmark.h>
#include <openssl/blowfish.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "common/bench_results.h"
#include "support/crypto/blowfish_cipher.h"

namespace {

constexpr std::size_t kDataSize = 64u << 20;
const std::string kKey = "!tRw$8{}';/,27-qe)(*5^<?kz~mN][&";

std::vector<unsigned char>& Data() {
  static std::vector<unsigned char> data = [] {
    std::vector<unsigned char> bytes(kDataSize);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      bytes[i] = static_cast<unsigned char>(i * 131 + 7);
    }
    return bytes;
  }();
  return data;
}

void BM_VestraBlowfishEcb(benchmark::State& state) {
  const support::BlowfishCipher cipher(kKey);
  auto& data = Data();
  for (auto _ : state) {
    cipher.Encrypt(data.data(), data.size());
    benchmark::DoNotOptimize(data.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(kDataSize));
}

void BM_OpenSslBlowfishEcb(benchmark::State& state) {
  BF_KEY key;
  BF_set_key(&key, static_cast<int>(kKey.size()),
             reinterpret_cast<const unsigned char*>(kKey.data()));
  auto& data = Data();
  for (auto _ : state) {
    for (std::size_t offset = 0; offset < data.size(); offset += 8) {
      BF_ecb_encrypt(data.data() + offset, data.data() + offset, &key, BF_ENCRYPT);
    }
    benchmark::DoNotOptimize(data.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(kDataSize));
}

BENCHMARK(BM_VestraBlowfishEcb)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_OpenSslBlowfishEcb)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Keeps each benchmark's CPU time per iteration so the ratio can be printed after the run; CPU
// time holds steadier than wall time on a machine that other jobs share.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration) {
        seconds_[run.run_name.function_name] = run.GetAdjustedCPUTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  double TimeOf(const std::string& name) const {
    const auto found = seconds_.find(name);
    return found == seconds_.end() ? 0.0 : found->second;
  }

 private:
  std::map<std::string, double> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const double ours = reporter.TimeOf("BM_VestraBlowfishEcb");
  const double peer = reporter.TimeOf("BM_OpenSslBlowfishEcb");
  if (ours <= 0.0 || peer <= 0.0) {
    (void)std::fprintf(stderr, "both benchmarks must run to give a ratio\n");
    return 1;
  }
  const double ratio = peer / ours;
  return bench::WriteResults("blowfish", {{"Blowfish ECB of 64 MiB", "OpenSSL BF_ecb_encrypt",
                                           "throughput", ratio, "x", ">=", 0.8}})
             ? 0
             : 1;
}
