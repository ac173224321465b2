/*
 * Tests ReadHeaderText and RecvRing against a scripted byte source. RecvRing pulls bytes through
 * its Source callback into a buffer of kCapacity bytes. ReadHeaderText takes the header lines from
 * it, and ReadBlock then hands out whatever follows. Each header case runs with pieces of 1, 7 and
 * 100000 bytes, so no result may depend on where the source splits the input.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "net/recv_ring.h"

namespace {

// A source that hands out a fixed byte string in pieces of at most chunk bytes, then fails.
RecvRing::Source FromBytes(const std::string& bytes, size_t chunk, size_t* calls = nullptr) {
  // position is shared, so every copy of the returned function advances the same offset. Once all
  // bytes are out, each call returns 0.
  auto position = std::make_shared<size_t>(0);
  return [bytes, chunk, position, calls](char* buffer, int32_t capacity) -> int32_t {
    if (calls) {
      ++*calls;
    }
    // Each piece is the smallest of what remains, chunk and capacity.
    size_t count = std::min({bytes.size() - *position, chunk, static_cast<size_t>(capacity)});
    std::memcpy(buffer, bytes.data() + *position, count);
    *position += count;
    return static_cast<int32_t>(count);
  };
}

TEST(ReadHeaderText, JoinsLinesWithCarriageReturnLineFeed) {
  struct Case {
    const char* name;
    std::string input;
    HeaderReadResult result;
    std::string header;
  };
  const std::string longLine(kHeaderLinePart, 'x');
  const std::string veryLong(3000, 'y');
  // The header comes back with every line ended by CRLF, bare line feeds included, and without the
  // blank line or the body. Input that stops before the blank line gives kReadFailed, and endless
  // text gives kTooLong.
  const Case cases[] = {
      {"crlf", "HTTP/1.1 200 OK\r\nA: 1\r\n\r\nbody", HeaderReadResult::kComplete,
       "HTTP/1.1 200 OK\r\nA: 1\r\n"},
      {"bare line feeds", "HTTP/1.1 200 OK\nA: 1\n\n", HeaderReadResult::kComplete,
       "HTTP/1.1 200 OK\r\nA: 1\r\n"},
      {"cut before the blank line", "HTTP/1.1 200 OK\r\nA: 1\r\n", HeaderReadResult::kReadFailed,
       ""},
      {"long line joined", "S\r\n" + veryLong + "\r\n\r\n", HeaderReadResult::kComplete,
       "S\r\n" + veryLong + "\r\n"},
      // A line of exactly one part must not be taken for the end of the header.
      {"line of one whole part", "S\r\n" + longLine + "\r\nB: 2\r\n\r\n",
       HeaderReadResult::kComplete, "S\r\n" + longLine + "\r\nB: 2\r\n"},
      {"endless header", "S\r\n" + std::string(kMaxHeaderText + 2000, 'z'),
       HeaderReadResult::kTooLong, ""},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.name);
    for (size_t chunk : {size_t{1}, size_t{7}, size_t{100000}}) {
      RecvRing ring(FromBytes(item.input, chunk));
      std::string header;
      ASSERT_EQ(ReadHeaderText(ring, header), item.result);
      if (item.result == HeaderReadResult::kComplete) {
        EXPECT_EQ(header, item.header);
      }
    }
  }
}

TEST(RecvRing, HandsTheBodyAfterTheHeaderOutInBlocks) {
  // i * 7 cycles through every byte value, NUL included, so the body must pass through as binary.
  std::string body(25000, '\0');
  for (size_t i = 0; i < body.size(); ++i) {
    body[i] = static_cast<char>(i * 7);
  }
  size_t calls = 0;
  RecvRing ring(FromBytes("S\r\n\r\n" + body, 100000, &calls));
  std::string header;
  ASSERT_EQ(ReadHeaderText(ring, header), HeaderReadResult::kComplete);
  std::string received;
  char block[RecvRing::kCapacity];
  // ReadBlock returns 0 once the source is used up, which ends the loop.
  while (int32_t got = ring.ReadBlock(block, RecvRing::kCapacity)) {
    EXPECT_LE(got, RecvRing::kCapacity);
    received.append(block, static_cast<size_t>(got));
  }
  EXPECT_EQ(received, body);
  // The ring is refilled only when empty, a capacity at a time.
  EXPECT_EQ(calls, 4u);
}

TEST(RecvRing, ReadBlockHonoursTheMaximum) {
  RecvRing ring(FromBytes("abcdef", 100));
  char block[4] = {};
  ASSERT_EQ(ring.ReadBlock(block, 4), 4);
  EXPECT_EQ(std::string(block, 4), "abcd");
  // Six bytes read with a maximum of 4 come out as 4, then 2. After that, and for any maximum of
  // 0, ReadBlock gives 0.
  ASSERT_EQ(ring.ReadBlock(block, 4), 2);
  EXPECT_EQ(std::string(block, 2), "ef");
  EXPECT_EQ(ring.ReadBlock(block, 4), 0);
  EXPECT_EQ(ring.ReadBlock(block, 0), 0);
}

}  // namespace
