/*
 * Checks that ParseUrl takes arbitrary bytes without crashing, and that any URL it accepts yields
 * a path beginning with a slash.
 */
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "net/url_parsing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view url(reinterpret_cast<const char*>(data), size);
  std::string host;
  std::string path;
  uint16_t port = 0;
  if (ParseUrl(url, host, path, port) && (path.empty() || path[0] != '/')) {
    __builtin_trap();
  }
  return 0;
}
