#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The result report of the markup document: empty elements, one per event, written one after
// another without line breaks. It exists for diagnosis only.
namespace support {

// Once the report is longer than this, further entries are dropped.
inline constexpr std::size_t kReportLimit = 999;

struct ReportEntry {
  std::string_view name;
  // A text attribute (type, encoding, msg or tagname); not written when textName is empty.
  std::string_view textName = {};
  std::string_view text = {};
  // A number attribute (n, count, length or offset); not written when numberName is empty.
  std::string_view numberName = {};
  uint64_t number = 0;
  bool hasOffset2 = false;
  uint64_t offset2 = 0;
};

void AddReportEntry(std::string& report, const ReportEntry& entry);

// Sets an attribute of the first entry of that name, so a later step can correct what an
// earlier one recorded; nothing happens when there is no such entry.
void SetReportAttribute(std::string& report, std::string_view entryName, std::string_view attribute,
                        std::string_view value);

}  // namespace support
