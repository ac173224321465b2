// The page's apply text: any bytes are read without a crash, and swaps come out exactly when the
// text is a list with usable swaps in it.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "bridge/apply_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<engine::ClothSwapRequest> requests;
  const ApplyTextKind kind = ReadApplyText(input, requests);
  const bool runs = kind == ApplyTextKind::SomeSkipped || kind == ApplyTextKind::AllUsable;
  if (runs == requests.empty()) {
    __builtin_trap();
  }
  return 0;
}
