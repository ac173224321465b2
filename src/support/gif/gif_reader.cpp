/*
 * Parses a GIF buffer into a layout of frame offsets and decodes single frames to ARGB pixels.
 * ReadGifLayout checks the signature and screen size, then walks extensions and image descriptors
 * with a bounds-checked Cursor. It holds graphic control values in PendingControl until the next
 * image takes them, and an image or a plain-text block clears them. DecodeFrame relies on the
 * offsets that walk recorded to find the colour table and minimum code size. It joins the
 * sub-blocks with CodeStream, expands the codes with DecodeIndices, and places rows in plain or
 * interlaced order.
 */
#include "support/gif/gif_reader.h"

#include <array>
#include <cstring>

namespace gif {
namespace {

// Signature 6, screen width and height 2 each, then the packed flags, background index and aspect
// byte.
constexpr std::size_t kHeaderBytes = 13;
// Codes are at most 12 bits wide.
constexpr int kMaxLzwCodes = 4096;

// A cursor that never reads past the end: each step first checks that the bytes are there.
class Cursor {
 public:
  Cursor(std::span<const uint8_t> data, std::size_t position) : m_data(data), m_pos(position) {}

  std::size_t Position() const { return m_pos; }
  bool Has(std::size_t count) const {
    // Testing m_pos <= size first keeps size - m_pos from wrapping.
    return m_pos <= m_data.size() && m_data.size() - m_pos >= count;
  }
  // Unchecked; every caller tests Has first.
  uint8_t At(std::size_t offset) const { return m_data[m_pos + offset]; }
  bool Skip(std::size_t count) {
    if (!Has(count)) {
      return false;
    }
    m_pos += count;
    return true;
  }
  // Data sub-blocks: a length byte and that many bytes, ended by a zero length.
  bool SkipSubBlocks() {
    for (;;) {
      if (!Has(1)) {
        return false;
      }
      const uint8_t length = At(0);
      // Skips the length byte with its data; a zero length skips only itself and ends the chain.
      if (!Skip(1u + length)) {
        return false;
      }
      if (length == 0) {
        return true;
      }
    }
  }

 private:
  std::span<const uint8_t> m_data;
  std::size_t m_pos;
};

// Little-endian: bytes 0x40 0x01 give 320.
int Word(std::span<const uint8_t> data, std::size_t at) { return data[at] | (data[at + 1] << 8); }

// The low three bits n give 2^(n+1) colours of 3 bytes each: n = 0 gives 6 bytes, n = 7 gives 768.
std::size_t TableBytes(uint8_t packed) { return 3u << ((packed & 7) + 1); }

bool SideAccepted(int side) { return side >= 1 && side <= kMaxGifSide; }

// Values of the latest graphic control extension, waiting for their image; start is that of the
// first such extension since the last image.
struct PendingControl {
  bool present = false;
  std::size_t start = 0;
  int delay = -1;
  int disposal = 0;
  int transparentIndex = -1;
};

// Reads an image descriptor with its colour table and image data at the cursor; false when any
// of it runs past the end.
bool ReadImage(Cursor& cursor, const PendingControl& control, GifFrameBlock& frame) {
  if (!cursor.Has(10)) {
    return false;
  }
  frame.descriptor = cursor.Position();
  frame.start = control.present ? control.start : frame.descriptor;
  frame.left = cursor.At(1) | (cursor.At(2) << 8);
  frame.top = cursor.At(3) | (cursor.At(4) << 8);
  frame.width = cursor.At(5) | (cursor.At(6) << 8);
  frame.height = cursor.At(7) | (cursor.At(8) << 8);
  const uint8_t packed = cursor.At(9);
  frame.delay = control.delay;
  frame.disposal = control.disposal;
  frame.transparentIndex = control.transparentIndex;
  // Descriptor, optional local table, one code-size byte, then sub-blocks; end lands just past
  // their zero terminator.
  if (!cursor.Skip(10) || ((packed & 0x80) && !cursor.Skip(TableBytes(packed))) ||
      !cursor.Skip(1) || !cursor.SkipSubBlocks()) {
    return false;
  }
  frame.end = cursor.Position();
  return true;
}

// Where the frame's colours come from: its local table, else the global one.
std::span<const uint8_t> ColourTable(std::span<const uint8_t> data, const GifLayout& layout,
                                     const GifFrameBlock& frame) {
  // Offset 9 of the descriptor is its packed byte, inside the data because ReadImage checked it.
  const uint8_t packed = data[frame.descriptor + 9];
  if (packed & 0x80) {
    return data.subspan(frame.descriptor + 10, TableBytes(packed));
  }
  return data.subspan(kHeaderBytes, layout.globalTableBytes);
}

// The LZW code stream of a frame: its data sub-blocks joined.
std::vector<uint8_t> CodeStream(std::span<const uint8_t> data, std::size_t at, std::size_t end) {
  std::vector<uint8_t> stream;
  while (at < end) {
    const std::size_t length = data[at];
    // A zero length is the terminator; a length running past end stops with what was joined so
    // far.
    if (length == 0 || end - at - 1 < length) {
      break;
    }
    stream.insert(stream.end(), data.begin() + static_cast<std::ptrdiff_t>(at + 1),
                  data.begin() + static_cast<std::ptrdiff_t>(at + 1 + length));
    at += 1 + length;
  }
  return stream;
}

// Reads codes of a growing width, least significant bit first.
class CodeReader {
 public:
  explicit CodeReader(const std::vector<uint8_t>& stream) : m_stream(stream) {}
  // -1 at the end of the stream.
  int Read(int width) {
    // A code that needs bits past the last byte counts as the end.
    if (m_bit + static_cast<std::size_t>(width) > m_stream.size() * 8) {
      return -1;
    }
    int code = 0;
    for (int i = 0; i < width; ++i, ++m_bit) {
      code |= ((m_stream[m_bit / 8] >> (m_bit % 8)) & 1) << i;
    }
    return code;
  }

 private:
  const std::vector<uint8_t>& m_stream;
  std::size_t m_bit = 0;
};

// Decodes colour indices until the frame is full, the end code comes or the data turns invalid.
void DecodeIndices(const std::vector<uint8_t>& stream, int minimumCodeSize,
                   std::vector<uint8_t>& indices, std::size_t& produced) {
  const int clearCode = 1 << minimumCodeSize;
  const int endCode = clearCode + 1;
  // Each code's string is its prefix code plus one last index; first holds the string's first
  // index, which the code not yet in the table needs.
  std::array<int16_t, kMaxLzwCodes> prefix{};
  std::array<uint8_t, kMaxLzwCodes> suffix{};
  std::array<uint8_t, kMaxLzwCodes> first{};
  std::array<uint16_t, kMaxLzwCodes> length{};
  // Roots are single indices with no prefix.
  for (int code = 0; code < clearCode; ++code) {
    prefix[code] = -1;
    suffix[code] = first[code] = static_cast<uint8_t>(code);
    length[code] = 1;
  }
  std::array<uint8_t, kMaxLzwCodes> string{};
  CodeReader reader(stream);
  // Example: minimum size 2 gives clear 4, end 5, first new code 6 and width 3.
  int width = minimumCodeSize + 1;
  int next = endCode + 1;
  int previous = -1;
  // Writes the string of a code, cut at the end of the frame.
  auto emit = [&](int code) {
    const int count = length[code];
    // Walks the prefix chain from the last index back, filling string from the end.
    for (int i = count - 1, walk = code; i >= 0; --i, walk = prefix[walk]) {
      string[i] = suffix[walk];
    }
    for (int i = 0; i < count && produced < indices.size(); ++i) {
      indices[produced++] = string[i];
    }
  };
  while (produced < indices.size()) {
    const int code = reader.Read(width);
    if (code < 0 || code == endCode) {
      return;
    }
    if (code == clearCode) {
      width = minimumCodeSize + 1;
      next = endCode + 1;
      previous = -1;
      continue;
    }
    if (previous < 0) {
      // Right after a clear, only a root has a string to emit.
      if (code >= clearCode) {
        return;
      }
      emit(code);
      previous = code;
      continue;
    }
    // code == next means the previous string plus its own first index. A code above next, or at
    // next when the table is full, has no string.
    if (code > next || (code == next && next >= kMaxLzwCodes)) {
      return;
    }
    // A full table stops growing, and codes stay 12 bits wide until a clear.
    if (next < kMaxLzwCodes) {
      prefix[next] = static_cast<int16_t>(previous);
      suffix[next] = code < next ? first[code] : first[previous];
      first[next] = first[previous];
      length[next] = static_cast<uint16_t>(length[previous] + 1);
      ++next;
      // With width 3, adding code 7 makes next 8, so the following codes are read 4 bits wide.
      if (next == (1 << width) && width < 12) {
        ++width;
      }
    }
    emit(code);
    previous = code;
  }
}

}  // namespace

GifLayout ReadGifLayout(std::span<const uint8_t> data) {
  GifLayout layout;
  if (data.size() < 6 ||
      (std::memcmp(data.data(), "GIF87a", 6) != 0 && std::memcmp(data.data(), "GIF89a", 6) != 0)) {
    return layout;
  }
  // isGif stays true even when the header is cut short, with size and frames left empty.
  layout.isGif = true;
  if (data.size() < kHeaderBytes) {
    return layout;
  }
  layout.width = Word(data, 6);
  layout.height = Word(data, 8);
  layout.sizeAccepted = SideAccepted(layout.width) && SideAccepted(layout.height);
  if (data[10] & 0x80) {
    layout.globalTableBytes = TableBytes(data[10]);
    layout.backgroundIndex = data[11];
  }
  // A canvas of unaccepted size keeps its header values but no frames are read.
  if (!layout.sizeAccepted) {
    return layout;
  }
  Cursor cursor(data, kHeaderBytes);
  if (!cursor.Skip(layout.globalTableBytes)) {
    // A table running past the end is recorded as absent.
    layout.globalTableBytes = 0;
    return layout;
  }
  PendingControl control;
  while (cursor.Has(1)) {
    const uint8_t introducer = cursor.At(0);
    if (introducer == 0x3B) {
      break;
    }
    if (introducer == 0x2C) {
      GifFrameBlock frame;
      if (!ReadImage(cursor, control, frame)) {
        break;
      }
      // A frame of unaccepted size is passed over, but the walk goes on.
      if (SideAccepted(frame.width) && SideAccepted(frame.height)) {
        layout.frames.push_back(frame);
      }
      control = {};
      continue;
    }
    // Anything but an extension introducer with its label present ends the walk.
    if (introducer != 0x21 || !cursor.Has(2)) {
      break;
    }
    const uint8_t label = cursor.At(1);
    const std::size_t start = cursor.Position();
    bool whole = false;
    // Introducer, label, block size 11 and 11 bytes make 14, then the sub-blocks.
    if (label == 0xFF) {
      whole = cursor.Skip(14) && cursor.SkipSubBlocks();
    } else if (label == 0xFE) {
      whole = cursor.Skip(2) && cursor.SkipSubBlocks();
    } else if (label == 0xF9) {
      // Introducer, label, size 4, packed, two delay bytes, transparent index and terminator make
      // 8. Packed bits 2-4 hold the disposal and bit 0 flags transparency.
      if (cursor.Has(8)) {
        const uint8_t packed = cursor.At(3);
        // Later extensions before the same image overwrite the values but keep the first start.
        if (!control.present) {
          control.present = true;
          control.start = start;
        }
        control.disposal = (packed >> 2) & 7;
        control.delay = cursor.At(4) | (cursor.At(5) << 8);
        control.transparentIndex = (packed & 1) ? cursor.At(6) : -1;
        whole = cursor.Skip(8);
      }
    } else if (label == 0x01) {
      // Plain text closes the frame it belongs to; there is no image of ours to show for it.
      whole = cursor.Skip(15) && cursor.SkipSubBlocks();
      control = {};
    }
    // A block cut short or of unknown label ends the walk; frames already read stay.
    if (!whole) {
      break;
    }
  }
  return layout;
}

std::optional<uint32_t> GlobalColour(std::span<const uint8_t> data, const GifLayout& layout,
                                     int index) {
  // Index 2 sits at 13 + 6 = 19.
  const std::size_t at = kHeaderBytes + 3 * static_cast<std::size_t>(index);
  if (index < 0 || 3 * static_cast<std::size_t>(index) + 3 > layout.globalTableBytes ||
      at + 3 > data.size()) {
    return std::nullopt;
  }
  return (uint32_t{data[at]} << 16) | (uint32_t{data[at + 1]} << 8) | data[at + 2];
}

std::vector<uint8_t> ExtractFrameGif(std::span<const uint8_t> data, const GifLayout& layout,
                                     const GifFrameBlock& frame) {
  // The logical screen and the frame's left and top are kept, so the frame sits at the same place
  // on the same canvas.
  const std::size_t head = kHeaderBytes + layout.globalTableBytes;
  std::vector<uint8_t> out(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(head));
  out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(frame.start),
             data.begin() + static_cast<std::ptrdiff_t>(frame.end));
  out.push_back(0x3B);
  return out;
}

std::optional<GifPixels> DecodeFrame(std::span<const uint8_t> data, const GifLayout& layout,
                                     const GifFrameBlock& frame) {
  const std::span<const uint8_t> table = ColourTable(data, layout, frame);
  const uint8_t packed = data[frame.descriptor + 9];
  const std::size_t codeSizeAt = frame.descriptor + 10 + ((packed & 0x80) ? TableBytes(packed) : 0);
  const int minimumCodeSize = data[codeSizeAt];
  // Code sizes 2 to 8 are accepted; with neither a local nor a global table nothing can be
  // coloured.
  if (table.empty() || minimumCodeSize < 2 || minimumCodeSize > 8) {
    return std::nullopt;
  }
  const std::size_t pixelCount =
      static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height);
  std::vector<uint8_t> indices(pixelCount);
  std::size_t produced = 0;
  DecodeIndices(CodeStream(data, codeSizeAt + 1, frame.end), minimumCodeSize, indices, produced);

  // Every pixel starts at 0, fully transparent, so whatever DecodeIndices did not produce stays
  // transparent.
  GifPixels pixels{frame.width, frame.height, std::vector<uint32_t>(pixelCount, 0)};
  const bool interlaced = (packed & 0x40) != 0;
  // Interlaced rows arrive in four passes: every 8th from 0, every 8th from 4, every 4th from
  // 2, every 2nd from 1.
  std::vector<int> rowOrder;
  rowOrder.reserve(static_cast<std::size_t>(frame.height));
  // Decoded row i goes to rowOrder[i]. With height 10 the order is 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
  if (interlaced) {
    constexpr int kStart[] = {0, 4, 2, 1};
    constexpr int kStep[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
      for (int row = kStart[pass]; row < frame.height; row += kStep[pass]) {
        rowOrder.push_back(row);
      }
    }
  } else {
    for (int row = 0; row < frame.height; ++row) {
      rowOrder.push_back(row);
    }
  }
  const std::size_t colours = table.size() / 3;
  for (std::size_t i = 0; i < produced; ++i) {
    // produced never exceeds width × height, so sourceRow stays below height.
    const std::size_t sourceRow = i / static_cast<std::size_t>(frame.width);
    const std::size_t column = i % static_cast<std::size_t>(frame.width);
    const std::size_t target =
        static_cast<std::size_t>(rowOrder[sourceRow]) * static_cast<std::size_t>(frame.width) +
        column;
    const uint8_t index = indices[i];
    if (index == frame.transparentIndex) {
      continue;
    }
    uint32_t rgb = 0;
    // An index past the table's end becomes opaque black.
    if (index < colours) {
      rgb = (uint32_t{table[3 * index]} << 16) | (uint32_t{table[3 * index + 1]} << 8) |
            table[3 * index + 2];
    }
    pixels.argb[target] = 0xFF000000u | rgb;
  }
  return pixels;
}

}  // namespace gif
