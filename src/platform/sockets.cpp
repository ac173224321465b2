#include "platform/sockets.h"

namespace platform {

bool ParseDottedIpv4(std::string_view text, uint32_t& address) {
  uint32_t value = 0;
  int parts = 0;
  size_t position = 0;
  while (parts < 4) {
    size_t start = position;
    uint32_t part = 0;
    // A fourth digit ends the part, so "1234.0.0.1" fails at the missing dot.
    while (position < text.size() && text[position] >= '0' && text[position] <= '9' &&
           position - start < 3) {
      part = part * 10 + static_cast<uint32_t>(text[position] - '0');
      ++position;
    }
    if (position == start || part > 255) {
      return false;
    }
    value = (value << 8) | part;
    ++parts;
    if (parts < 4) {
      if (position >= text.size() || text[position] != '.') {
        return false;
      }
      ++position;
    }
  }
  if (position != text.size()) {
    return false;
  }
  address = value;
  return true;
}

}  // namespace platform
