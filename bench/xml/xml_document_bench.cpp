// Loads a pack index of 10,000 "P" elements (UTF-8, shaped like PACKHASH) and reads the four
// attributes of every "P", with XmlDocument and with pugixml in the same run, and prints the
// ratio of the median times. Then adds 1,000 "HZ" elements with seven attributes each and
// saves, to show that edits stay linear.
#include <pugixml.hpp>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "common/bench_results.h"
#include "common/median.h"
#include "support/xml/xml_document.h"

namespace {

constexpr int kPackCount = 10000;
// An odd count, so the median is one measured run and not the mean of two.
constexpr int kRuns = 31;
constexpr int kAddedCount = 1000;

// Every value has a fixed width: FileNAME is 20 characters, md5 is 32 hex digits, Folder is 10 (i
// % 977 keeps three digits) and IsUnzip is 1. That is 63 characters per element, so both readers
// should total 630,000 over 10,000 elements.
std::string MakePackIndex() {
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<AddOnList>\r\n";
  char line[256];
  for (int i = 0; i < kPackCount; ++i) {
    std::snprintf(line, sizeof line,
                  "<P FileNAME=\"cloth_%05d_pack.zip\" md5=\"%08x%08x%08x%08x\" "
                  "Folder=\"Cloth/%03d/\" IsUnzip=\"%d\"/>\r\n",
                  i, i * 2654435761u, i ^ 0x5bd1e995, i * 40503u, ~i, i % 977, i % 2);
    text += line;
  }
  text += "</AddOnList>\r\n";
  return text;
}

// Wall time and the process's CPU time of one run. The machine is shared with builds, so the
// ratio is taken on CPU time, which other processes do not inflate.
struct Timing {
  double wallMs = 0;
  double cpuMs = 0;
};

// std::clock counts the whole process's CPU time, and steady_clock measures the wall time inside
// it. The run's return value goes to check, so the callers can compare what the two readers saw.
Timing Measure(const std::function<std::size_t()>& run, std::size_t& check) {
  const std::clock_t cpuStart = std::clock();
  const auto wallStart = std::chrono::steady_clock::now();
  check = run();
  const auto wallEnd = std::chrono::steady_clock::now();
  const std::clock_t cpuEnd = std::clock();
  return {std::chrono::duration<double, std::milli>(wallEnd - wallStart).count(),
          1000.0 * static_cast<double>(cpuEnd - cpuStart) / CLOCKS_PER_SEC};
}

// Returns 0 when loading fails. The loop relies on FindElement moving to the next "P" inside the
// entered AddOnList and returning false after the last one.
std::size_t ReadWithXmlDocument(const std::string& path) {
  support::XmlDocument document;
  if (!document.LoadFile(path)) {
    return 0;
  }
  std::size_t total = 0;
  document.ResetPosition();
  if (document.FindElement("AddOnList") && document.EnterElement()) {
    while (document.FindElement("P")) {
      total += document.GetAttribute("FileNAME").size() + document.GetAttribute("md5").size() +
               document.GetAttribute("Folder").size() + document.GetAttribute("IsUnzip").size();
    }
  }
  return total;
}

// If AddOnList is absent, children gives an empty range and the total stays 0.
std::size_t ReadWithPugixml(const std::string& path) {
  pugi::xml_document document;
  if (!document.load_file(path.c_str())) {
    return 0;
  }
  std::size_t total = 0;
  for (const pugi::xml_node pack : document.child("AddOnList").children("P")) {
    // Copied out as XmlDocument hands its values over.
    total += std::string(pack.attribute("FileNAME").value()).size() +
             std::string(pack.attribute("md5").value()).size() +
             std::string(pack.attribute("Folder").value()).size() +
             std::string(pack.attribute("IsUnzip").value()).size();
  }
  return total;
}

// Builds CONFIG, then AppliedList, then the HZ elements from an empty document. Each SetAttribute
// is meant for the HZ just added. Returns the length of the document text when the save works and
// 0 when it fails.
std::size_t AddAndSave(const std::string& path, int count) {
  support::XmlDocument document;
  document.SetDocument("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
  document.AddElement("CONFIG");
  document.EnterElement();
  document.AddElement("AppliedList");
  document.EnterElement();
  for (int i = 0; i < count; ++i) {
    const std::string number = std::to_string(i);
    document.AddElement("HZ");
    document.SetAttribute("Race", number);
    document.SetAttribute("Gender", "1");
    document.SetAttribute("ClothId", number);
    document.SetAttribute("FormClothName", "from " + number);
    document.SetAttribute("ToClothName", "to " + number);
    document.SetAttribute("FileNAME", "cloth_" + number + ".zip");
    document.SetAttribute("Files", "a\\b\\c_" + number + ".upk|d\\e_" + number + ".upk");
  }
  return document.SaveFile(path) ? document.GetDocument().size() : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path folder = argc > 1 ? argv[1] : "xml-bench";
  std::filesystem::create_directories(folder);
  const std::string indexPath = (folder / "PACKHASH").string();
  {
    std::ofstream out(indexPath, std::ios::binary | std::ios::trunc);
    out << MakePackIndex();
  }

  // The two readers take turns, so a busy machine slows both alike.
  std::size_t ours = 0;
  std::size_t peer = 0;
  std::vector<double> oursWall;
  std::vector<double> oursCpu;
  std::vector<double> peerWall;
  std::vector<double> peerCpu;
  for (int i = 0; i < kRuns; ++i) {
    const Timing oursRun = Measure([&] { return ReadWithXmlDocument(indexPath); }, ours);
    const Timing peerRun = Measure([&] { return ReadWithPugixml(indexPath); }, peer);
    oursWall.push_back(oursRun.wallMs);
    oursCpu.push_back(oursRun.cpuMs);
    peerWall.push_back(peerRun.wallMs);
    peerCpu.push_back(peerRun.cpuMs);
  }
  // A zero total catches a failed load in either reader. The two totals must also match, at
  // 630,000 for this index.
  if (ours == 0 || ours != peer) {
    std::fprintf(stderr, "the two readers disagree: %zu vs %zu characters\n", ours, peer);
    return 1;
  }
  // The ratio uses the CPU medians only; wall times are printed beside them.
  const double oursMs = bench::Median(oursCpu);
  const double peerMs = bench::Median(peerCpu);
  std::printf("load + read 4 attributes of %d P elements, median of %d alternating runs\n",
              kPackCount, kRuns);
  std::printf("               CPU ms    wall ms\n");
  std::printf("  XmlDocument %8.3f   %8.3f\n", oursMs, bench::Median(oursWall));
  std::printf("  pugixml     %8.3f   %8.3f\n", peerMs, bench::Median(peerWall));
  std::printf("  ratio       %8.2f x %8.2f x   (target <= 1.0 on CPU time)\n", oursMs / peerMs,
              bench::Median(oursWall) / bench::Median(peerWall));

  std::size_t saved = 0;
  const std::string statePath = (folder / "usedcloth.data").string();
  // Twice the elements should take about twice the time.
  for (const int count : {kAddedCount, 2 * kAddedCount}) {
    std::vector<double> addCpu;
    std::vector<double> addWall;
    for (int i = 0; i < kRuns; ++i) {
      // saved keeps only the size from the last run, which is the 2,000-element document once both
      // loops finish.
      const Timing run = Measure([&] { return AddAndSave(statePath, count); }, saved);
      addCpu.push_back(run.cpuMs);
      addWall.push_back(run.wallMs);
    }
    std::printf(
        "add %d HZ elements with 7 attributes and save: %.3f ms CPU, %.3f ms wall (%zu bytes)\n",
        count, bench::Median(addCpu), bench::Median(addWall), saved);
  }
  // Only that final save is checked here.
  if (saved == 0) {
    std::fprintf(stderr, "saving the added elements failed\n");
    return 1;
  }
  // Only the read ratio goes to the results; the add-and-save timings are printed and nothing
  // more.
  return bench::WriteResults("xml_document",
                             {{"XmlDocument load + 4 attributes of 10,000 elements", "pugixml",
                               "CPU time", oursMs / peerMs, "x", "<=", 1.0}})
             ? 0
             : 1;
}
