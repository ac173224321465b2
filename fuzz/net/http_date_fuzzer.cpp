/*
 * Checks that ParseHttpDate, given any bytes, leaves the output time untouched whenever it reports
 * failure.
 */
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "net/http_date.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  int64_t time = -12345;
  if (!ParseHttpDate(text, time) && time != -12345) {
    __builtin_trap();
  }
  return 0;
}
