// ReadDocumentFile on random bytes under several system code pages, then the text written back
// with the flags the read gave.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/code_page.h"
#include "support/xml/xml_document.h"
#include "support/xml/xml_file.h"

namespace {

// Made once per process with a random suffix, so parallel fuzzing processes sharing the temporary
// folder are unlikely to write to the same file. Every run reuses this path and removes the file
// at its end.
const std::string& ScratchPath() {
  static const std::string path = [] {
    std::random_device random;
    return (std::filesystem::temp_directory_path() /
            ("vestra_xml_fuzz_" + std::to_string(random())))
        .string();
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const uint32_t kCodePages[] = {65001, 936, 950, 932};
  // The first byte picks one of four code pages and is also part of the file's content. An empty
  // input uses 65001.
  platform::SetSystemCodePage(kCodePages[size == 0 ? 0 : data[0] % 4]);
  const std::string& path = ScratchPath();
  {
    // Closing the stream at the end of the block flushes the bytes before ReadDocumentFile opens
    // the file.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  std::string text;
  std::string report;
  // The second byte seeds the flags, which the read may overwrite.
  uint32_t flags = size > 1 ? data[1] : 0;
  if (support::ReadDocumentFile(path, text, &report, &flags)) {
    support::WriteDocumentFile(path, text, &report, &flags);
  }
  support::XmlDocument document;
  if (document.LoadFile(path)) {
    document.FindElement();
    document.GetAttribute("a");
  }
  std::filesystem::remove(path);
  return 0;
}
