#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "support/gif/gif_reader.h"

// Walks the blocks of any input and decodes every frame found, as the animated picture does:
// no read may leave the data and no frame may pass the size cap.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  const gif::GifLayout layout = gif::ReadGifLayout(bytes);
  for (const gif::GifFrameBlock& frame : layout.frames) {
    if (frame.width > gif::kMaxGifSide || frame.height > gif::kMaxGifSide || frame.end > size) {
      std::abort();
    }
    const auto pixels = gif::DecodeFrame(bytes, layout, frame);
    if (pixels && pixels->argb.size() != static_cast<std::size_t>(frame.width) *
                                             static_cast<std::size_t>(frame.height)) {
      std::abort();
    }
    if (gif::ExtractFrameGif(bytes, layout, frame).size() > size + 1) {
      std::abort();
    }
  }
  if (layout.backgroundIndex >= 0) {
    gif::GlobalColour(bytes, layout, layout.backgroundIndex);
  }
  return 0;
}
