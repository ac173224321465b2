#pragma once

#include <cstdint>
#include <vector>

// Writes GIF89a files with LZW-compressed frames: enough for the program's own animation and
// for test files, with a global colour table, per-frame delay, disposal and transparency.
namespace gif {

struct FrameToWrite {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  int delay = 10;  // hundredths of a second; -1 writes no graphic control extension
  int disposal = 0;
  int transparentIndex = -1;
  bool interlaced = false;       // rows stored in the four-pass order
  std::vector<uint8_t> indices;  // width x height colour indices, row by row
};

struct ImageToWrite {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> palette;  // 0x00RRGGBB, up to 256 entries
  int backgroundIndex = 0;
  bool loop = true;  // a NETSCAPE2.0 extension asking viewers to repeat for ever
  std::vector<FrameToWrite> frames;
};

std::vector<uint8_t> WriteGif(const ImageToWrite& image);

// The LZW image data of one frame: the minimum code size byte, then the data sub-blocks and
// their terminator.
std::vector<uint8_t> EncodeImageData(const std::vector<uint8_t>& indices, int minimumCodeSize);

}  // namespace gif
