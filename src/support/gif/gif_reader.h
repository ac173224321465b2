#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// Reading GIF files frame by frame. Every read is checked against the end of the data: a block
// that would run past it, or a block of unknown kind, ends the walk, and the frames found before
// it stay usable. Canvases and frames wider or taller than kMaxGifSide are refused, so a
// forged header cannot make the decoder allocate gigabytes.
namespace gif {

inline constexpr int kMaxGifSide = 4096;

// One frame as it lies in the file: from its graphic control extension (or its image descriptor
// when it has none) through the terminator of its image data.
struct GifFrameBlock {
  std::size_t start = 0;
  std::size_t end = 0;         // one past the last byte
  std::size_t descriptor = 0;  // offset of the image descriptor's ","
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  int delay = -1;  // hundredths of a second; -1 without a graphic control extension
  int disposal = 0;
  int transparentIndex = -1;  // -1 for none
};

struct GifLayout {
  bool isGif = false;         // the data starts with "GIF87a" or "GIF89a"
  bool sizeAccepted = false;  // the canvas is between 1 and kMaxGifSide on each side
  int width = 0;
  int height = 0;
  std::size_t globalTableBytes = 0;  // 0 when there is no global colour table
  int backgroundIndex = -1;          // index into the global table; -1 without one
  std::vector<GifFrameBlock> frames;
};

// Reads the header and walks the blocks.
GifLayout ReadGifLayout(std::span<const uint8_t> data);

// The global table entry as 0x00RRGGBB; nothing when the index is outside the table.
std::optional<uint32_t> GlobalColour(std::span<const uint8_t> data, const GifLayout& layout,
                                     int index);

// A stand-alone GIF holding only this frame: the file's 13-byte header and global colour table,
// the frame's bytes and the trailer.
std::vector<uint8_t> ExtractFrameGif(std::span<const uint8_t> data, const GifLayout& layout,
                                     const GifFrameBlock& frame);

// A frame's pixels, width x height, as 0xAARRGGBB with the transparent index fully transparent.
struct GifPixels {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> argb;
};

// Decodes the frame's LZW image data; nothing when there is no colour table or the code size is
// invalid. Data that ends early leaves the rest of the frame transparent.
std::optional<GifPixels> DecodeFrame(std::span<const uint8_t> data, const GifLayout& layout,
                                     const GifFrameBlock& frame);

}  // namespace gif
