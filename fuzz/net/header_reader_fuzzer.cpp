#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "net/recv_ring.h"

// The first byte sets how many bytes each receive hands over, as a network would split them;
// the rest is the stream: a header, then whatever follows it as body.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) {
    return 0;
  }
  size_t chunk = static_cast<size_t>(data[0]) % 64 + 1;
  const char* stream = reinterpret_cast<const char*>(data + 1);
  size_t length = size - 1;
  size_t position = 0;
  RecvRing ring([&](char* buffer, int32_t capacity) -> int32_t {
    size_t count = std::min({length - position, chunk, static_cast<size_t>(capacity)});
    std::memcpy(buffer, stream + position, count);
    position += count;
    return static_cast<int32_t>(count);
  });
  std::string header;
  if (ReadHeaderText(ring, header) == HeaderReadResult::kComplete) {
    char block[RecvRing::kCapacity];
    size_t body = 0;
    while (int32_t got = ring.ReadBlock(block, RecvRing::kCapacity)) {
      body += static_cast<size_t>(got);
    }
    if (body > length) {
      __builtin_trap();
    }
  }
  if (header.size() > kMaxHeaderText + kHeaderLinePart + 2) {
    __builtin_trap();
  }
  return 0;
}
