/*
 * Checks Md5Digest, which is fed with Update and read out as lower-case hex by HexDigest, and
 * FileMd5, which digests a whole file by path. DigestOf passes a text in a single Update call, so
 * the fixed digests, the padding-boundary lengths and a large pattern can all be compared against
 * the piece-by-piece results. The tests also show that HexDigest can be read more than once and
 * that Init starts a new digest. FileMd5 must return the empty text for paths it cannot digest.
 */
#include "support/crypto/md5_digest.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "support/crypto/file_md5.h"
#include "support/temp_folder.h"

namespace {

std::string DigestOf(std::string_view text) {
  support::Md5Digest digest;
  digest.Update(reinterpret_cast<const unsigned char*>(text.data()),
                static_cast<unsigned>(text.size()));
  return digest.HexDigest();
}

// Bytes that vary from one position to the next, so a misplaced block shows in the digest.
std::string PatternBytes(std::size_t length) {
  std::string bytes(length, '\0');
  for (std::size_t i = 0; i < length; ++i) {
    // Each byte is (i * 131 + 7) mod 256: index 0 gives 7, index 1 gives 138, index 2 gives 269 &
    // 0xFF = 13.
    bytes[i] = static_cast<char>((i * 131 + 7) & 0xFF);
  }
  return bytes;
}

struct DigestCase {
  std::string input;
  const char* expected;
};

TEST(Md5Digest, MatchesTheRfc1321TestSuite) {
  const DigestCase cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"1234567890123456789012345678901234567890123456789012345678901234567890123456789"
       "0",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(DigestOf(c.input), c.expected);
  }
}

// Reference digests taken with coreutils md5sum over the same pattern bytes; these lengths sit
// on both sides of the one-block and two-block padding boundaries.
const DigestCase kPaddingBoundaryCases[] = {
    {PatternBytes(55), "852e13533f66e414bbbbb3348de4f81f"},
    {PatternBytes(56), "98e8cb3457434649644b5fe9f4e5e4fa"},
    {PatternBytes(63), "c9803ddca3b148d91d5f214be64197d4"},
    {PatternBytes(64), "bc00c8534af1e5aef0ede584d8ad5bc3"},
    {PatternBytes(65), "4e114d3e0baf5ace365e0552a3273291"},
};

TEST(Md5Digest, PaddingBoundariesMatchReferenceDigests) {
  for (const auto& c : kPaddingBoundaryCases) {
    SCOPED_TRACE(c.input.size());
    EXPECT_EQ(DigestOf(c.input), c.expected);
  }
}

TEST(Md5Digest, PieceByPieceUpdatesGiveTheOneShotDigest) {
  const std::string input = PatternBytes(200000);
  const std::string whole = DigestOf(input);
  EXPECT_EQ(whole, "7452ac70d2e26073d6712c2d0d163f21");
  // Pieces shorter than, equal to and longer than a 64-byte block split the input at different
  // places; std::min shortens the last piece, for example the 200000 bytes end in a 5-byte piece
  // when the piece size is 7.
  for (std::size_t piece : {1u, 7u, 55u, 63u, 64u, 65u, 1000u, 65536u}) {
    SCOPED_TRACE(piece);
    support::Md5Digest digest;
    for (std::size_t offset = 0; offset < input.size(); offset += piece) {
      const std::size_t length = std::min(piece, input.size() - offset);
      digest.Update(reinterpret_cast<const unsigned char*>(input.data() + offset),
                    static_cast<unsigned>(length));
    }
    EXPECT_EQ(digest.HexDigest(), whole);
  }
}

TEST(Md5Digest, HexDigestIsStableAndInitStartsOver) {
  support::Md5Digest digest;
  digest.Update(reinterpret_cast<const unsigned char*>("abc"), 3);
  EXPECT_EQ(digest.HexDigest(), "900150983cd24fb0d6963f7d28e17f72");
  // Reading the digest a second time must give the same text, so finishing the digest must not
  // change the saved state.
  EXPECT_EQ(digest.HexDigest(), "900150983cd24fb0d6963f7d28e17f72");
  // After Init, the earlier "abc" must have no effect on the next digest.
  digest.Init();
  digest.Update(reinterpret_cast<const unsigned char*>("a"), 1);
  EXPECT_EQ(digest.HexDigest(), "0cc175b9c0f1b6a831c399e269772661");
}

TEST(FileMd5, DigestsTheWholeFileAcrossChunks) {
  testing_support::TempFolder folder;
  const std::string path = folder / "big.bin";
  testing_support::WriteBytes(path, PatternBytes(200000));
  EXPECT_EQ(support::FileMd5(path), "7452ac70d2e26073d6712c2d0d163f21");
}

TEST(FileMd5, AnEmptyFileHasTheDigestOfNoBytes) {
  testing_support::TempFolder folder;
  const std::string path = folder / "empty.bin";
  testing_support::WriteBytes(path, "");
  EXPECT_EQ(support::FileMd5(path), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(FileMd5, WhatCannotBeDigestedGivesTheEmptyText) {
  testing_support::TempFolder folder;
  EXPECT_EQ(support::FileMd5(folder / "missing.bin"), "");
  // An empty path must give the empty text as well.
  EXPECT_EQ(support::FileMd5(""), "");
  // A folder opens for reading on POSIX but has no content to digest.
  EXPECT_EQ(support::FileMd5(folder.path()), "");
}

}  // namespace
