/*
 * Builds GIF89a bytes from palette-indexed frames. WriteGif writes the header and a global table
 * padded to a power of two, then an optional looping application extension. Each frame then gets
 * an optional graphic control extension, an image descriptor and the LZW data from
 * EncodeImageData. EncodeImageData grows a dictionary of (code, next index) pairs and writes the
 * codes through CodeWriter. Their width widens up to 12 bits, and a clear code restarts the
 * dictionary when it fills.
 */
#include "support/gif/gif_writer.h"

#include <algorithm>
#include <unordered_map>

namespace gif {
namespace {

constexpr int kMaxCodes = 4096;

// Low byte first, as GIF stores every 16-bit field.
void PutWord(std::vector<uint8_t>& out, int value) {
  out.push_back(static_cast<uint8_t>(value & 0xFF));
  out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

// Bits least significant first, cut into sub-blocks of at most 255 bytes.
class CodeWriter {
 public:
  void Write(int code, int width) {
    // Fewer than 8 bits stay pending after each call and codes here are at most 12 bits, so the
    // 32-bit buffer holds them.
    m_buffer |= static_cast<uint32_t>(code) << m_bits;
    m_bits += width;
    while (m_bits >= 8) {
      m_bytes.push_back(static_cast<uint8_t>(m_buffer & 0xFF));
      m_buffer >>= 8;
      m_bits -= 8;
    }
  }
  void AppendBlocks(std::vector<uint8_t>& out) {
    // The last partial byte is flushed with zero high bits.
    if (m_bits > 0) {
      m_bytes.push_back(static_cast<uint8_t>(m_buffer & 0xFF));
    }
    // 600 bytes become blocks of 255, 255 and 90, then the zero terminator.
    for (std::size_t at = 0; at < m_bytes.size(); at += 255) {
      const std::size_t count = std::min<std::size_t>(255, m_bytes.size() - at);
      out.push_back(static_cast<uint8_t>(count));
      out.insert(out.end(), m_bytes.begin() + static_cast<std::ptrdiff_t>(at),
                 m_bytes.begin() + static_cast<std::ptrdiff_t>(at + count));
    }
    out.push_back(0);
  }

 private:
  std::vector<uint8_t> m_bytes;
  uint32_t m_buffer = 0;
  int m_bits = 0;
};

// The smallest bits from 1 to 8 with 2^bits at least colours: 5 colours give 3 (8 entries); 0 or 1
// colour gives 1.
int TableSizeBits(std::size_t colours) {
  int bits = 1;
  while ((std::size_t{1} << bits) < colours && bits < 8) {
    ++bits;
  }
  return bits;
}

std::vector<uint8_t> InterlacedRows(const FrameToWrite& frame) {
  std::vector<uint8_t> rows;
  rows.reserve(frame.indices.size());
  constexpr int kStart[] = {0, 4, 2, 1};
  constexpr int kStep[] = {8, 8, 4, 2};
  const auto width = static_cast<std::ptrdiff_t>(frame.width);
  for (int pass = 0; pass < 4; ++pass) {
    for (int row = kStart[pass]; row < frame.height; row += kStep[pass]) {
      const auto begin = frame.indices.begin() + row * width;
      rows.insert(rows.end(), begin, begin + width);
    }
  }
  return rows;
}

}  // namespace

std::vector<uint8_t> EncodeImageData(const std::vector<uint8_t>& indices, int minimumCodeSize) {
  std::vector<uint8_t> out{static_cast<uint8_t>(minimumCodeSize)};
  const int clearCode = 1 << minimumCodeSize;
  const int endCode = clearCode + 1;
  CodeWriter writer;
  std::unordered_map<uint32_t, int> dictionary;
  int width = minimumCodeSize + 1;
  int last = endCode;  // the highest code in use
  writer.Write(clearCode, width);
  // current stays -1 until the first pixel; empty input writes only the clear and end codes.
  int current = -1;
  for (const uint8_t pixel : indices) {
    if (current < 0) {
      current = pixel;
      continue;
    }
    // current is below 4096 and pixel below 256, so each (code, pixel) pair has its own key.
    const uint32_t key = (static_cast<uint32_t>(current) << 8) | pixel;
    if (const auto found = dictionary.find(key); found != dictionary.end()) {
      current = found->second;
      continue;
    }
    // The longest known string ends here; its code goes out and the string plus pixel gets the
    // next code.
    writer.Write(current, width);
    dictionary.emplace(key, ++last);
    // Example with minimum size 2: the first new code is 6 at width 3; assigning code 8 makes
    // later codes 4 bits wide.
    if (last >= (1 << width) && width < 12) {
      ++width;
    }
    // A full table starts over, so the reader's table never overflows.
    if (last == kMaxCodes - 1) {
      // The clear goes out at the width in use, 12 by then.
      writer.Write(clearCode, width);
      dictionary.clear();
      width = minimumCodeSize + 1;
      last = endCode;
    }
    current = pixel;
  }
  if (current >= 0) {
    writer.Write(current, width);
  }
  writer.Write(endCode, width);
  writer.AppendBlocks(out);
  return out;
}

std::vector<uint8_t> WriteGif(const ImageToWrite& image) {
  std::vector<uint8_t> out{'G', 'I', 'F', '8', '9', 'a'};
  PutWord(out, image.width);
  PutWord(out, image.height);
  const int tableBits = TableSizeBits(image.palette.size());
  // Global-table flag, colour resolution and table size, both as bits - 1: tableBits 3 gives 0xA2.
  out.push_back(static_cast<uint8_t>(0x80 | ((tableBits - 1) << 4) | (tableBits - 1)));
  out.push_back(static_cast<uint8_t>(image.backgroundIndex));
  // Pixel aspect ratio 0: none given.
  out.push_back(0);
  // Entries past the palette are written as black up to the power-of-two size.
  for (std::size_t i = 0; i < (std::size_t{1} << tableBits); ++i) {
    const uint32_t colour = i < image.palette.size() ? image.palette[i] : 0;
    out.push_back(static_cast<uint8_t>(colour >> 16));
    out.push_back(static_cast<uint8_t>(colour >> 8));
    out.push_back(static_cast<uint8_t>(colour));
  }
  if (image.loop) {
    // One 3-byte sub-block: id 1, then a loop count of 0 stored low byte first, then the
    // terminator.
    const uint8_t netscape[] = {0x21, 0xFF, 0x0B, 'N', 'E',  'T',  'S',  'C',  'A', 'P',
                                'E',  '2',  '.',  '0', 0x03, 0x01, 0x00, 0x00, 0x00};
    out.insert(out.end(), std::begin(netscape), std::end(netscape));
  }
  for (const FrameToWrite& frame : image.frames) {
    if (frame.delay >= 0) {
      out.insert(out.end(), {0x21, 0xF9, 0x04});
      // Disposal in bits 2-4, transparency flag in bit 0: disposal 2 with transparency gives 0x09.
      out.push_back(static_cast<uint8_t>(((frame.disposal & 7) << 2) |
                                         (frame.transparentIndex >= 0 ? 1 : 0)));
      PutWord(out, frame.delay);
      out.push_back(static_cast<uint8_t>(frame.transparentIndex >= 0 ? frame.transparentIndex : 0));
      out.push_back(0);
    }
    out.push_back(0x2C);
    PutWord(out, frame.left);
    PutWord(out, frame.top);
    PutWord(out, frame.width);
    PutWord(out, frame.height);
    // No local table; 0x40 marks interlaced rows.
    out.push_back(frame.interlaced ? 0x40 : 0);
    const std::vector<uint8_t> data = EncodeImageData(
        frame.interlaced ? InterlacedRows(frame) : frame.indices, std::max(2, tableBits));
    out.insert(out.end(), data.begin(), data.end());
  }
  out.push_back(0x3B);
  return out;
}

}  // namespace gif
