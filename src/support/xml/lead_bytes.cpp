#include "support/xml/lead_bytes.h"

#include "platform/code_page.h"

namespace support {

const LeadBytes& LeadBytes::Current() {
  // Asking the code-page layer for every byte is costly, so each thread keeps the table of the
  // code page it last saw.
  thread_local LeadBytes table;
  thread_local bool built = false;
  const uint32_t codePage = platform::GetSystemCodePage();
  if (!built || table.codePage_ != codePage) {
    table.codePage_ = codePage;
    table.any_ = false;
    for (int byte = 0; byte < 256; ++byte) {
      table.lead_[byte] = platform::IsLeadByte(codePage, static_cast<unsigned char>(byte));
      table.any_ = table.any_ || table.lead_[byte];
    }
    built = true;
  }
  return table;
}

}  // namespace support
