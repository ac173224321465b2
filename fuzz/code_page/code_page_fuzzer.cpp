// Feeds arbitrary bytes to the code-page conversions and the character-stepping helpers.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/code_page.h"

namespace {

// The first two input bytes index this table modulo its length, so every byte value picks an entry
// for both the source and the target code page.
constexpr uint32_t kCodePages[] = {65001, 936, 932, 949, 950, 54936, 1252, 1200, 12000, 50220};

void CheckStepping(std::string_view text, uint32_t codePage) {
  // Each step must move strictly forward and stay within the text: a zero step would loop forever,
  // and an overlong one would let callers index past the end.
  for (std::size_t offset = 0; offset < text.size();) {
    const std::size_t next = platform::NextCharOffset(text, offset, codePage);
    if (next <= offset || next > text.size()) {
      std::abort();
    }
    offset = next;
  }
  // For each separator, both searches must agree on whether it is present, the first hit must not
  // follow the last, and both offsets must land on that very byte.
  for (const char separator : {'\\', '|', '/'}) {
    const std::size_t first = platform::FindChar(text, separator, codePage);
    const std::size_t last = platform::FindLastChar(text, separator, codePage);
    if ((first == std::string_view::npos) != (last == std::string_view::npos)) {
      std::abort();
    }
    if (first != std::string_view::npos &&
        (first > last || text[first] != separator || text[last] != separator)) {
      std::abort();
    }
  }
  // Lower-casing must keep the byte length, so offsets found in one form still line up with the
  // other.
  if (platform::ToLowerCodePage(text, codePage).size() != text.size()) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Fewer than two bytes cannot name both code pages.
  if (size < 2) {
    return 0;
  }
  const uint32_t from = kCodePages[data[0] % std::size(kCodePages)];
  const uint32_t to = kCodePages[data[1] % std::size(kCodePages)];
  const std::string_view bytes(reinterpret_cast<const char*>(data + 2), size - 2);

  std::u16string wide;
  bool invalid = false;
  // Conversion must succeed on any input; malformed bytes are only reported through invalid.
  if (!platform::MultiByteToWide(from, bytes, wide, &invalid)) {
    std::abort();
  }
  std::string converted;
  bool usedDefault = false;
  // No default character is passed; only whether one was used is recorded.
  if (!platform::WideToMultiByte(to, wide, converted, nullptr, &usedDefault)) {
    std::abort();
  }
  // Valid UTF-8 has a form in UTF-16 and back.
  if (from == 65001 && to == 65001 && !invalid && converted != bytes) {
    std::abort();
  }
  bool lost = false;
  // Direct conversion must also succeed on any bytes; its output and lost flag are not checked
  // further.
  if (!platform::ConvertCodePage(from, to, bytes, converted, &lost)) {
    std::abort();
  }

  // Stepping is checked in the source code page, the one the bytes are read as.
  CheckStepping(bytes, from);
  return 0;
}
