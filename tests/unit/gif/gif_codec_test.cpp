/*
 * Round-trip tests of the gif writer and reader. Images are built over one fixed eight-colour
 * palette, written with WriteGif, and read back with ReadGifLayout. Each frame is then decoded
 * with DecodeFrame to ARGB pixels that are compared with the written indices. Other tests cover
 * layout fields, frame extraction, damaged files, the 4096 size cap and input that is not a GIF.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "support/gif/gif_reader.h"
#include "support/gif/gif_writer.h"

namespace {

using gif::FrameToWrite;
using gif::ImageToWrite;

// Eight entries of three bytes give the 24-byte global table that the layout test expects.
const std::vector<uint32_t> kPalette = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF,
                                        0x000000, 0x808080, 0xFFFF00, 0x00FFFF};

FrameToWrite Frame(int width, int height, uint8_t colour, int delay = 10) {
  FrameToWrite frame;
  frame.width = width;
  frame.height = height;
  frame.delay = delay;
  // Every pixel gets the same palette index, and the noise test overwrites them afterwards.
  frame.indices.assign(static_cast<std::size_t>(width * height), colour);
  return frame;
}

ImageToWrite Image(int width, int height, std::vector<FrameToWrite> frames) {
  ImageToWrite image;
  image.width = width;
  image.height = height;
  image.palette = kPalette;
  image.frames = std::move(frames);
  return image;
}

// The decoder gives opaque pixels, so alpha 0xFF is set above the palette colour; index 2 gives
// 0xFF0000FF.
uint32_t Argb(uint8_t index) { return 0xFF000000u | kPalette[index]; }

// What the decoder makes of every frame of the file.
std::vector<std::vector<uint32_t>> DecodeAll(const std::vector<uint8_t>& file) {
  const gif::GifLayout layout = gif::ReadGifLayout(file);
  std::vector<std::vector<uint32_t>> frames;
  for (const gif::GifFrameBlock& block : layout.frames) {
    const auto pixels = gif::DecodeFrame(file, layout, block);
    // A frame that fails to decode still takes a place as an empty vector, so the frame count
    // stays equal to layout.frames and the size check shows the failure.
    frames.push_back(pixels ? pixels->argb : std::vector<uint32_t>{});
  }
  return frames;
}

TEST(GifCodecTest, WrittenFramesDecodeToTheirPixels) {
  // A fixed seed makes the noise the same on every run.
  std::mt19937 random(7);
  const struct {
    const char* name;
    int width;
    int height;
    int colours;  // noise over this many palette entries; 1 is a flat frame
    bool interlaced;
  } cases[] = {{"flat", 9, 7, 1, false},
               {"two colours", 16, 16, 2, false},
               {"noise that fills the code table several times", 300, 200, 8, false},
               {"interlaced rows", 13, 21, 8, true},
               {"one pixel", 1, 1, 8, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FrameToWrite frame = Frame(c.width, c.height, 0);
    frame.interlaced = c.interlaced;
    for (uint8_t& index : frame.indices) {
      // With colours 1 the remainder is always 0, which gives the flat frame.
      index = static_cast<uint8_t>(random() % static_cast<unsigned>(c.colours));
    }
    const std::vector<uint8_t> file = gif::WriteGif(Image(c.width, c.height, {frame}));
    const auto decoded = DecodeAll(file);
    ASSERT_EQ(decoded.size(), 1u);
    ASSERT_EQ(decoded[0].size(), frame.indices.size());
    for (std::size_t i = 0; i < frame.indices.size(); ++i) {
      ASSERT_EQ(decoded[0][i], Argb(frame.indices[i])) << "pixel " << i;
    }
  }
}

TEST(GifCodecTest, LayoutCarriesPlaceDelayDisposalAndTransparency) {
  FrameToWrite second = Frame(3, 2, 1, 2);
  second.left = 4;
  second.top = 5;
  second.disposal = 3;
  second.transparentIndex = 1;
  // A delay of -1 is written and must come back unchanged as -1.
  FrameToWrite third = Frame(2, 2, 2, -1);
  const std::vector<uint8_t> file =
      gif::WriteGif(Image(10, 8, {Frame(10, 8, 0, 50), second, third}));
  const gif::GifLayout layout = gif::ReadGifLayout(file);
  EXPECT_TRUE(layout.isGif);
  EXPECT_EQ(layout.width, 10);
  EXPECT_EQ(layout.height, 8);
  EXPECT_EQ(layout.globalTableBytes, 24u);
  ASSERT_EQ(layout.frames.size(), 3u);
  EXPECT_EQ(layout.frames[0].delay, 50);
  EXPECT_EQ(layout.frames[1].delay, 2);
  EXPECT_EQ(layout.frames[1].left, 4);
  EXPECT_EQ(layout.frames[1].top, 5);
  EXPECT_EQ(layout.frames[1].width, 3);
  EXPECT_EQ(layout.frames[1].height, 2);
  EXPECT_EQ(layout.frames[1].disposal, 3);
  EXPECT_EQ(layout.frames[1].transparentIndex, 1);
  EXPECT_EQ(layout.frames[2].delay, -1);
  const auto pixels = gif::DecodeFrame(file, layout, layout.frames[1]);
  ASSERT_TRUE(pixels);
  // The whole 3×2 frame is index 1, which is also its transparent index, so all six pixels decode
  // to 0.
  EXPECT_EQ(pixels->argb, std::vector<uint32_t>(6, 0u));  // all transparent
  // A frame cut out stands alone: header, table, the frame, the trailer.
  const std::vector<uint8_t> alone = gif::ExtractFrameGif(file, layout, layout.frames[1]);
  const gif::GifLayout aloneLayout = gif::ReadGifLayout(alone);
  ASSERT_EQ(aloneLayout.frames.size(), 1u);
  EXPECT_EQ(aloneLayout.frames[0].disposal, 3);
  // 0x3B is the GIF trailer byte ';'.
  EXPECT_EQ(alone.back(), 0x3B);
}

// The offset of the n-th frame's first byte, to cut or corrupt the file there.
std::size_t FrameStart(const std::vector<uint8_t>& file, std::size_t n) {
  return gif::ReadGifLayout(file).frames.at(n).start;
}

TEST(GifCodecTest, DamagedFilesKeepTheFramesBeforeTheDamage) {
  const std::vector<uint8_t> whole =
      gif::WriteGif(Image(6, 6, {Frame(6, 6, 0), Frame(6, 6, 1), Frame(6, 6, 2)}));
  ASSERT_EQ(gif::ReadGifLayout(whole).frames.size(), 3u);
  // Damage is placed at or after this offset, so the first two frames must survive.
  const std::size_t third = FrameStart(whole, 2);
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    std::size_t frames;
  };
  std::vector<Case> cases;
  // Cut inside the third frame's image data.
  cases.push_back({"truncated", {whole.begin(), whole.end() - 6}, 2});
  std::vector<uint8_t> unknown = whole;
  unknown[third] = 0x99;  // neither "!", "," nor ";"
  cases.push_back({"unknown block", unknown, 2});
  std::vector<uint8_t> unknownExtension = whole;
  unknownExtension[third + 1] = 0x77;  // "!" with a label we do not know
  cases.push_back({"unknown extension", unknownExtension, 2});
  // A sub-block claiming 255 bytes at the end of the data.
  std::vector<uint8_t> longBlock(whole.begin(),
                                 whole.begin() + static_cast<std::ptrdiff_t>(third + 8 + 10 + 1));
  // A length byte of 0xFF with no data after it.
  longBlock.push_back(0xFF);
  cases.push_back({"sub-block past the end", longBlock, 2});
  // 13 bytes are the six-byte signature and the seven-byte screen descriptor, with no frame after
  // them.
  cases.push_back({"header only", {whole.begin(), whole.begin() + 13}, 0});
  cases.push_back({"signature only", {whole.begin(), whole.begin() + 6}, 0});
  std::vector<uint8_t> comment = whole;
  // A comment extension with one three-byte sub-block and the zero terminator, inserted before the
  // third frame.
  const uint8_t commentBlock[] = {0x21, 0xFE, 3, 'a', 'b', 'c', 0};
  comment.insert(comment.begin() + static_cast<std::ptrdiff_t>(third), std::begin(commentBlock),
                 std::end(commentBlock));
  cases.push_back({"comment between frames is skipped", comment, 3});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto decoded = DecodeAll(c.file);
    ASSERT_EQ(decoded.size(), c.frames);
    for (std::size_t i = 0; i < decoded.size(); ++i) {
      // Frame i was filled with index i, and 6×6 gives 36 pixels.
      EXPECT_EQ(decoded[i], std::vector<uint32_t>(36, Argb(static_cast<uint8_t>(i))));
    }
  }
}

TEST(GifCodecTest, CanvasAndFramesAreCappedAt4096) {
  const struct {
    int width;
    int height;
    bool accepted;
  } cases[] = {{4096, 1, true}, {4097, 1, false}, {1, 65535, false}, {0, 5, false}};
  for (const auto& c : cases) {
    // The trace encodes both sides, so 4097 by 1 shows as 409700001.
    SCOPED_TRACE(c.width * 100000 + c.height);
    ImageToWrite image = Image(c.width, c.height, {Frame(1, 1, 3)});
    const gif::GifLayout layout = gif::ReadGifLayout(gif::WriteGif(image));
    EXPECT_EQ(layout.sizeAccepted, c.accepted);
    EXPECT_EQ(layout.frames.size(), c.accepted ? 1u : 0u);
  }
  // A frame larger than the cap inside an accepted canvas is left out; the others stay.
  ImageToWrite image = Image(8, 8, {Frame(1, 1, 3), Frame(1, 1, 4)});
  std::vector<uint8_t> file = gif::WriteGif(image);
  const gif::GifFrameBlock second = gif::ReadGifLayout(file).frames.at(1);
  file[second.descriptor + 5] = 0xFF;  // width 65535
  file[second.descriptor + 6] = 0xFF;
  // Only the first frame is left once the second claims a width of 65535.
  EXPECT_EQ(gif::ReadGifLayout(file).frames.size(), 1u);
}

TEST(GifCodecTest, NotAGifIsSaidSo) {
  const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  EXPECT_FALSE(gif::ReadGifLayout(png).isGif);
  // An empty buffer is also reported as not a GIF.
  EXPECT_FALSE(gif::ReadGifLayout({}).isGif);
}

}  // namespace
