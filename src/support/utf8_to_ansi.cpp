#include "support/utf8_to_ansi.h"

#include "platform/code_page.h"

namespace support {

std::string Utf8ToAnsi(std::string_view utf8) {
  // Callers hand in zero-terminated blocks; nothing after the terminator belongs to the text.
  const std::size_t terminator = utf8.find('\0');
  if (terminator != std::string_view::npos) {
    utf8 = utf8.substr(0, terminator);
  }
  std::u16string wide;
  if (!platform::MultiByteToWide(platform::kCodePageUtf8, utf8, wide)) {
    return {};
  }
  std::string ansi;
  if (!platform::WideToMultiByte(platform::kCodePageAnsi, wide, ansi)) {
    return {};
  }
  return ansi;
}

}  // namespace support
