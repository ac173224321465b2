/*
 * Appends report entries as empty elements to a report string and corrects attributes of earlier
 * entries, each time parsing the report as a markup document and storing it back.
 */
#include "support/xml/xml_report.h"

#include <string>

#include "support/xml/xml_document.h"

namespace support {

void AddReportEntry(std::string& report, const ReportEntry& entry) {
  // Checked before adding, so the last entry accepted can carry the report past the limit.
  if (report.size() > kReportLimit) {
    return;
  }
  XmlDocument document(report);
  document.AddElement(entry.name, {}, kInsertNoLineBreaks);
  if (!entry.textName.empty()) {
    document.SetAttribute(entry.textName, entry.text);
  }
  if (!entry.numberName.empty()) {
    document.SetAttribute(entry.numberName, std::to_string(entry.number));
  }
  if (entry.hasOffset2) {
    document.SetAttribute("offset2", std::to_string(entry.offset2));
  }
  report = document.GetDocument();
}

void SetReportAttribute(std::string& report, std::string_view entryName, std::string_view attribute,
                        std::string_view value) {
  XmlDocument document(report);
  if (document.FindElement(entryName)) {
    document.SetAttribute(attribute, value);
    // The report is stored back only when the entry was found; otherwise it is left untouched.
    report = document.GetDocument();
  }
}

}  // namespace support
