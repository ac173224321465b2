// Form decoding of server replies: any bytes must decode without reading past the input, and
// the result can never be longer than the input.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "support/url_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  if (support::UrlDecode(input).size() > size) {
    __builtin_trap();
  }
  return 0;
}
