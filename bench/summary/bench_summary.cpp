// Reads the rows each benchmark left under the results folder, prints them as one table with
// the figure of the previous summary beside each, and writes them as latest.json and as
// runs/<UTC time>.json. The per-benchmark files are then removed, so a benchmark that failed in
// the next run shows as missing instead of repeating an old figure.
//
// Usage: bench_summary <results folder> <benchmark name>...

#include <json/json.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A missing file and a parse error both return false; the caller treats either one as no results.
bool ReadJson(const fs::path& path, Json::Value& value) {
  std::ifstream in(path);
  if (!in) {
    return false;
  }
  Json::CharReaderBuilder builder;
  std::string errors;
  return Json::parseFromStream(builder, in, &value, &errors);
}

// A row is matched across runs by workload, peer and measure only, so a changed target still finds
// its earlier figure. When two rows share a key, the later one wins in the map.
std::string RowKey(const Json::Value& row) {
  return row["workload"].asString() + "|" + row["peer"].asString() + "|" +
         row["measure"].asString();
}

// The time uses hyphens where colons would usually go, so the stamp can serve as a file name.
std::string UtcStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H-%M-%SZ", &utc);
  return text;
}

// Value to two places plus its unit: 1.2345 with "x" gives "1.23 x". The same text fills both the
// figure column and the previous-run column.
std::string Figure(const Json::Value& row) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f %s", row["value"].asDouble(),
                row["unit"].asString().c_str());
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <results folder> <benchmark name>...\n", argv[0]);
    return 2;
  }
  const fs::path folder = argv[1];
  std::map<std::string, std::string> previous;
  Json::Value last;
  // On the first summary there is no latest.json, so every previous-run column shows "-".
  if (ReadJson(folder / "latest.json", last)) {
    for (const Json::Value& row : last["rows"]) {
      previous[RowKey(row)] = Figure(row);
    }
  }

  Json::Value summary;
  summary["time"] = UtcStamp();
  summary["rows"] = Json::Value(Json::arrayValue);
  std::vector<std::string> missing;
  for (int i = 2; i < argc; ++i) {
    Json::Value results;
    if (!ReadJson(folder / (std::string(argv[i]) + ".json"), results)) {
      missing.push_back(argv[i]);
      continue;
    }
    // Each row is copied and tagged with its benchmark name before it goes into the summary.
    for (Json::Value row : results["rows"]) {
      row["benchmark"] = argv[i];
      summary["rows"].append(row);
    }
  }

  std::printf("\n%-52s %-14s %-12s %10s %10s %-7s %s\n", "workload", "against", "measure", "figure",
              "target", "result", "previous run");
  int missed = 0;
  for (const Json::Value& row : summary["rows"]) {
    char target[64];
    std::snprintf(target, sizeof target, "%s %.2f", row["comparison"].asString().c_str(),
                  row["target"].asDouble());
    // The met flag is taken as each benchmark stored it and is not worked out again from value and
    // target.
    const bool met = row["met"].asBool();
    missed += met ? 0 : 1;
    const auto before = previous.find(RowKey(row));
    std::printf("%-52s %-14s %-12s %10s %10s %-7s %s\n", row["workload"].asString().c_str(),
                row["peer"].asString().empty() ? "-" : row["peer"].asString().c_str(),
                row["measure"].asString().c_str(), Figure(row).c_str(), target,
                met ? "met" : "MISSED", before == previous.end() ? "-" : before->second.c_str());
  }
  for (const std::string& name : missing) {
    std::printf("%-52s no results (the benchmark failed or did not run)\n", name.c_str());
  }
  std::printf("%d of %u rows meet their targets\n",
              static_cast<int>(summary["rows"].size()) - missed, summary["rows"].size());

  Json::StreamWriterBuilder writer;
  writer["indentation"] = "  ";
  const std::string text = Json::writeString(writer, summary) + "\n";
  fs::create_directories(folder / "runs");
  // The kept file is named by the same stamp stored in the summary; two summaries in the same
  // second write to one file.
  const fs::path kept = folder / "runs" / (summary["time"].asString() + ".json");
  std::ofstream(kept) << text;
  std::ofstream(folder / "latest.json", std::ios::trunc) << text;
  std::printf("written to %s and %s\n", (folder / "latest.json").c_str(), kept.c_str());
  // Every named file is removed, including ones never found; the error code absorbs the failure
  // for a missing one.
  for (int i = 2; i < argc; ++i) {
    std::error_code error;
    fs::remove(folder / (std::string(argv[i]) + ".json"), error);
  }
  // Only missing results change the exit status; a missed target alone still exits 0.
  return missing.empty() ? 0 : 1;
}
