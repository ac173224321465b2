#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace demo_world {

// Builds a zip archive in memory: stored or raw-deflated entries, local headers, central directory
// and end record, as the program's extractor reads them.
class ZipWriter {
 public:
  // False when zlib fails, which only happens when memory runs out.
  bool AddEntry(std::string_view name, std::string_view data, bool compress);
  // The whole archive; the writer takes no more entries afterwards.
  std::string Finish();

 private:
  struct Entry {
    std::string name;
    uint32_t crc = 0;
    uint32_t compressedSize = 0;
    uint32_t size = 0;
    uint16_t method = 0;
    uint32_t localHeaderOffset = 0;
  };

  std::string archive_;
  std::vector<Entry> entries_;
};

}  // namespace demo_world
