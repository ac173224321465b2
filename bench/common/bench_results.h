#pragma once

// Every benchmark hands its ratios to the summary that run_benchmarks prints last: each row
// is one measured figure against its target, kept as a JSON file per benchmark under the build
// folder until the summary gathers them.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace bench {

struct ResultRow {
  std::string workload;
  std::string peer;        // what the figure is measured against; empty for an absolute limit
  std::string measure;     // "CPU time", "wall time", "throughput", "peak memory"
  double value = 0;        // a ratio against the peer, or an absolute figure in unit
  std::string unit;        // "x" for a ratio
  std::string comparison;  // "<=" or ">="
  double target = 0;
};

inline bool MeetsTarget(const ResultRow& row) {
  return row.comparison == "<=" ? row.value <= row.target : row.value >= row.target;
}

inline std::string JsonText(const std::string& text) {
  std::string quoted = "\"";
  for (const char ch : text) {
    if (ch == '"' || ch == '\\') {
      quoted += '\\';
    }
    quoted += ch;
  }
  return quoted + "\"";
}

// Writes the rows of one benchmark as <results folder>/<name>.json and prints them.
inline bool WriteResults(const std::string& name, const std::vector<ResultRow>& rows) {
  const std::filesystem::path folder = VESTRA_BENCH_RESULTS;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  std::ofstream out(folder / (name + ".json"), std::ios::trunc);
  out << "{\"benchmark\": " << JsonText(name) << ", \"rows\": [";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const ResultRow& row = rows[i];
    char value[64];
    char target[64];
    std::snprintf(value, sizeof value, "%.4f", row.value);
    std::snprintf(target, sizeof target, "%.4f", row.target);
    out << (i == 0 ? "\n  " : ",\n  ") << "{\"workload\": " << JsonText(row.workload)
        << ", \"peer\": " << JsonText(row.peer) << ", \"measure\": " << JsonText(row.measure)
        << ", \"value\": " << value << ", \"unit\": " << JsonText(row.unit)
        << ", \"comparison\": " << JsonText(row.comparison) << ", \"target\": " << target
        << ", \"met\": " << (MeetsTarget(row) ? "true" : "false") << "}";
    std::printf("%s: %s %s %.2f %s (target %s %.2f) %s\n", row.workload.c_str(),
                row.measure.c_str(), row.peer.empty() ? "" : ("vs " + row.peer).c_str(), row.value,
                row.unit.c_str(), row.comparison.c_str(), row.target,
                MeetsTarget(row) ? "MET" : "MISSED");
  }
  out << "\n]}\n";
  out.close();
  if (!out) {
    std::fprintf(stderr, "cannot write the results of %s under %s\n", name.c_str(), folder.c_str());
    return false;
  }
  return true;
}

}  // namespace bench
